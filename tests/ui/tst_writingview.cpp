/*
 * Tests the writing module's view against a live application state: the text checks and their
 * recount after an edit, adding, selecting, copying and deleting documents, exact storage of text
 * holding any kind of line break, and the model's write and SEO requests. Most tests build a
 * WritingView over the fixture's state and add a document. They write content straight through a
 * profile binding, settle the event loop, then drive the editor with synthetic keys and compare
 * the stored content with an expected string. The helpers below map the editor's positions, where
 * a CR LF pair is one, to indexes in the exact stored text. They also rebuild how the view keeps a
 * lone CR from joining a following LF. The model test replaces the fixture's state with one whose
 * local AI settings point at a StandIn that records each request.
 */
#include "ListKeyboard.h"
#include "Parts.h"
#include "StandIn.h"
#include "ViewFixture.h"
#include "ViewTestMain.h"
#include "ViewWaits.h"

#include "TestClock.h"
#include "model/AppState.h"
#include "modules/RecordRow.h"
#include "modules/RecordSideList.h"
#include "modules/writing/TextChecks.h"
#include "modules/writing/WritingView.h"
#include "operations/Operations.h"
#include "operations/RecordOperations.h"
#include "services/localai/Engine.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>

#include <array>
#include <utility>
#include <vector>

using namespace nomira;
using nomira::test::settle;
using nomira::test::StandIn;

namespace {

// The fixture's clock starts at this fixed instant, so the formatted dates in row details can be
// compared against fixed strings.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);

// Joins the content of every message in the request's JSON body, each followed by a newline, so a
// test can search the whole prompt with contains(). A body that doesn't parse, or has no messages
// array, gives an empty string.
QString chatContent(const QJsonObject& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request["body"].toString().toUtf8()).object();
    QString all;
    for (const QJsonValue& message : body["messages"].toArray())
        all += message["content"].toString() + u'\n';
    return all;
}

// Types the text key by key, also characters that have no key of their own.
void type(QWidget* widget, const QString& text)
{
    // Each QChar is sent as one click with Key_unknown and the character as its text, so
    // characters such as an em dash reach the editor as typed input.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Where a document position of the editor falls in an exact text: a CR LF pair is one position.
qsizetype exactIndexOf(const QString& exact, qsizetype position)
{
    // Walks the shown positions one by one, taking two characters for a CR LF pair and one
    // otherwise. For "a\r\nb", position 2 (before b) gives index 0 → 1 → 3.
    qsizetype index = 0;
    for (; position > 0; --position)
        index += exact.mid(index, 2) == QLatin1String("\r\n") ? 2 : 1;
    return index;
}

// The number of positions the editor shows an exact text in.
qsizetype shownLength(const QString& exact)
{
    // For "a\r\nb" this is 4 − 1 = 3 positions.
    return exact.size() - exact.count(QLatin1String("\r\n"));
}

// The paragraph breaks an exact text shows as: a CR LF pair is one.
qsizetype shownBreaks(const QString& exact)
{
    // A CR LF pair is counted once as a CR and once as an LF, so one per pair is taken off. For
    // "a\r\nb\rc" this gives 2 + 1 − 1 = 2. U+2028 isn't counted, because the blockCount
    // comparisons expect it to stay inside one paragraph.
    return exact.count(u'\r') + exact.count(u'\n') + exact.count(QChar::ParagraphSeparator) -
           exact.count(QLatin1String("\r\n"));
}

// A CR and an LF meeting at an edit's edge are kept two breaks: the LF, and LFs right after it, as CRs.
QString withBreaksApart(QString text, qsizetype from, qsizetype to)
{
    // Checks both edges; an edge at 0 or at the end has nothing on one side to join. Example:
    // "a\r" with "\n" inserted at 2 gives "a\r\nb" with edges 2 and 3. Edge 2 follows a CR, so its
    // LF becomes a CR: "a\r\rb".
    for (const qsizetype edge : {from, to}) {
        if (edge == 0 || edge >= text.size() || text.at(edge - 1) != u'\r')
            continue;
        for (qsizetype index = edge; index < text.size() && text.at(index) == u'\n'; ++index)
            text[index] = u'\r';
    }
    return text;
}

// Reads the four check rows in the order words, em dashes, exclamations, heading, which is the
// order the expected lists in the tests use.
QStringList checkValues(const WritingView& view)
{
    QStringList values;
    for (int index = 0; index < 4; ++index)
        values.append(test::part<ValueRow>(view, QStringLiteral("check%1").arg(index))->value());
    return values;
}

} // namespace

// The writing module: documents, the text's checks, copying, and the model's two requests.
class tst_WritingView : public test::ViewTestCase {
    Q_OBJECT
public:
    // Hands the fixed instant to the fixture, so TestClock starts there.
    tst_WritingView() : ViewTestCase(pinned) {}

private:
    // Reads the profile's documents by position. In these tests the most recently added document
    // sits at index 0.
    const CopyDoc& doc(int index) const { return m_state->profile().docs.at(size_t(index)); }

private Q_SLOTS:
    // Each row gives the text and the four values the checks show. A lone "#" counts as a word: "#
    // Title\nBody" has 3 words, and only a level-one "# " at the start of a line counts as a
    // heading.
    void checks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("emDashes");
        QTest::addColumn<QString>("exclamations");
        QTest::addColumn<QString>("heading");

        QTest::newRow("empty") << ""
                               << "0"
                               << "none"
                               << "none"
                               << "missing";
        // Tab, newline, no-break space and em space all count as white space, so no words are
        // found.
        QTest::newRow("blank") << " \t\n\u00A0\u2003"
                               << "0"
                               << "none"
                               << "none"
                               << "missing";
        // Runs of spaces and blank lines separate words only once: Hello, world, again = 3.
        QTest::newRow("runs of white space") << "Hello  world\n\nagain"
                                             << "3"
                                             << "none"
                                             << "none"
                                             << "missing";
        QTest::newRow("em dash joins") << "one\u2014two"
                                       << "1"
                                       << "found, remove"
                                       << "none"
                                       << "missing";
        // En dashes and hyphens neither split a word nor count as em dashes: one word.
        QTest::newRow("en dash and hyphen") << "one\u2013two-three"
                                            << "1"
                                            << "none"
                                            << "none"
                                            << "missing";
        // Every "!" counts, also doubled ones: 1 + 2 = 3.
        QTest::newRow("exclamations") << "Wow! Really!!"
                                      << "2"
                                      << "none"
                                      << "3, remove"
                                      << "missing";
        QTest::newRow("heading first") << "# Title\nBody"
                                       << "3"
                                       << "none"
                                       << "none"
                                       << "present";
        // A heading on a later line, after an LF, is present too.
        QTest::newRow("heading second line") << "Intro\n# Title"
                                             << "3"
                                             << "none"
                                             << "none"
                                             << "present";
        QTest::newRow("level two") << "## Title"
                                   << "2"
                                   << "none"
                                   << "none"
                                   << "missing";
        QTest::newRow("no space") << "#Title"
                                  << "1"
                                  << "none"
                                  << "none"
                                  << "missing";
        // A leading space means the line doesn't start with "# ", but "#" and "Title" still count
        // as 2 words.
        QTest::newRow("indented") << " # Title"
                                  << "2"
                                  << "none"
                                  << "none"
                                  << "missing";
        // A lone CR separates words (Intro, #, Title = 3) but doesn't start a new line for the
        // heading check.
        QTest::newRow("after carriage return only") << "Intro\r# Title"
                                                    << "3"
                                                    << "none"
                                                    << "none"
                                                    << "missing";
    }

    void checks()
    {
        QFETCH(QString, text);
        QFETCH(QString, words);
        QFETCH(QString, emDashes);
        QFETCH(QString, exclamations);
        QFETCH(QString, heading);
        // Counts of the whole text, which the incremental recount below must reproduce.
        const TextChecks::Counts counts = TextChecks::countsOf(text);
        QCOMPARE(TextChecks::words(counts), words);
        QCOMPARE(TextChecks::emDashes(counts), emDashes);
        QCOMPARE(TextChecks::exclamations(counts), exclamations);
        QCOMPARE(TextChecks::heading(counts), heading);

        // Counted again only around an edit, every edit gives the counts of the whole new text.
        const QStringList insertions = {QString(),
                                        QStringLiteral(" "),
                                        QStringLiteral("x"),
                                        QStringLiteral("# "),
                                        QStringLiteral("\n"),
                                        QStringLiteral("!\u2014"),
                                        QStringLiteral("a b\n# c\n")};
        // Tries every start position, every removal length from there and each insertion. For the
        // 12-character "# Title\nBody" that is 91 × 7 = 637 edits. countsAfterEdit gets the old
        // counts, both texts, the position, the removed count and the added length.
        for (qsizetype at = 0; at <= text.size(); ++at) {
            for (qsizetype removed = 0; at + removed <= text.size(); ++removed) {
                for (const QString& added : insertions) {
                    const QString after = QString(text).replace(at, removed, added);
                    // Counts must support != for this comparison; on a mismatch QFAIL names the
                    // edit that broke it.
                    if (TextChecks::countsAfterEdit(counts, text, after, at, removed, added.size()) !=
                        TextChecks::countsOf(after))
                        QFAIL(qPrintable(QStringLiteral("%1 chars at %2 of \"%3\" replaced by \"%4\"")
                                             .arg(removed)
                                             .arg(at)
                                             .arg(text, added)));
                }
            }
        }
    }

    void documents()
    {
        // The fixture starts with no documents, so the list shows its empty text and the document
        // page is hidden.
        WritingView view(m_state.get(), &m_state->operations().records());
        QVERIFY(
            test::part<QLabel>(test::part<RecordSideList>(view, "list"), "emptyText")->isVisibleTo(&view));
        QCOMPARE(test::part<QLabel>(test::part<RecordSideList>(view, "list"), "emptyText")->text(),
                 QStringLiteral("Nothing written yet."));
        QVERIFY(!test::showsPage(view, "mainStack", "document"));

        // The two adds are a minute apart, so their stamps differ in seconds. The second add
        // becomes doc(0) and is selected.
        test::part<RecordSideList>(view, "list")->addButton()->click();
        TestClock::advance(60 * 1000);
        test::part<RecordSideList>(view, "list")->addButton()->click();
        settle();
        QCOMPARE(m_state->profile().docs.size(), size_t(2));
        QCOMPARE(view.selectedId(), doc(0).id);
        QVERIFY(doc(0).updatedAt.seconds > doc(1).updatedAt.seconds);
        QVERIFY(
            !test::part<QLabel>(test::part<RecordSideList>(view, "list"), "emptyText")->isVisibleTo(&view));
        QCOMPARE(test::part<RecordSideList>(view, "list")->rowCount(), 2);
        // New documents start with the kind "Landing page" and the title "Untitled". The detail is
        // the kind, a middle dot and the date formatted from the fixed clock.
        const QString detail = QStringLiteral("Landing page · Mar 12, 2026");
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(test::part<RecordSideList>(view, "list")->row(row)->title(), QStringLiteral("Untitled"));
            QCOMPARE(test::part<RecordSideList>(view, "list")->row(row)->detail(), detail);
        }
        QVERIFY(test::part<RecordSideList>(view, "list")->row(0)->isSelected());
        QVERIFY(test::showsPage(view, "mainStack", "document"));
        QCOMPARE(test::part<ChoiceRow>(view, "kindPicker")->menu()->currentText(),
                 QStringLiteral("Landing page"));
        // An empty document: no words, and the heading is missing.
        QCOMPARE(checkValues(view), (QStringList{"0", "none", "none", "missing"}));

        // The title changes the row but not the date; the text stamps the date and feeds the checks.
        const Date created = doc(0).updatedAt;
        // Three days forward, so a new date stamp shows up as a different date in the row detail.
        TestClock::advance(3 * 24 * 3600 * 1000LL);
        QTest::keyClick(test::part<QLineEdit>(view, "titleField"), Qt::Key_End);
        QTest::keyClicks(test::part<QLineEdit>(view, "titleField"), QStringLiteral(" page"));
        settle();
        QCOMPARE(doc(0).title, QStringLiteral("Untitled page"));
        QCOMPARE(test::part<RecordSideList>(view, "list")->row(0)->title(), QStringLiteral("Untitled page"));
        // Editing the title left the stamp as it was.
        QCOMPARE(doc(0).updatedAt, created);
        test::part<QPlainTextEdit>(view, "textEditor")->setFocus();
        // Typed with type() so the em dash arrives as input. The text gives 3 words ("#", "Fresh",
        // "beans—daily!"), an em dash, one "!" and a heading.
        type(test::part<QPlainTextEdit>(view, "textEditor"), QStringLiteral("# Fresh beans—daily!"));
        settle();
        QCOMPARE(doc(0).content, QStringLiteral("# Fresh beans—daily!"));
        QVERIFY(doc(0).updatedAt.seconds > created.seconds);
        QCOMPARE(test::part<RecordSideList>(view, "list")->row(0)->detail(),
                 QStringLiteral("Landing page · Mar 15, 2026"));
        QCOMPARE(checkValues(view), (QStringList{"3", "found, remove", "1, remove", "present"}));

        // Kind and brief go straight into the document; a switch to another shows its own text.
        test::part<ChoiceRow>(view, "kindPicker")->menu()->setCurrentIndex(3);
        test::part<ChoiceRow>(view, "kindPicker")->menu()->activated(3);
        settle();
        QCOMPARE(doc(0).kind, QStringLiteral("Ad copy"));
        const QUuid older = doc(1).id;
        // Selecting the older document shows its empty text. Its stamp is still one minute before
        // the first one's, so switching didn't stamp it.
        test::part<RecordSideList>(view, "list")->row(1)->click();
        QCOMPARE(view.selectedId(), older);
        QCOMPARE(test::part<QPlainTextEdit>(view, "textEditor")->toPlainText(), QString());
        QCOMPARE(doc(1).updatedAt.seconds, created.seconds - 60);

        // Copy puts the text alone on the clipboard, also an empty one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        test::part<GhostButton>(view, "copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(m_state->toast(), QStringLiteral("Copied."));
        test::part<RecordSideList>(view, "list")->row(0)->click();
        test::part<GhostButton>(view, "copyButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# Fresh beans—daily!"));

        QVERIFY(test::showActive(view));
        // Deletes the selected, newer document; the older one is left and nothing stays selected.
        test::part<GhostButton>(view, "deleteButton")->click();
        settle();
        QCOMPARE(m_state->profile().docs.size(), size_t(1));
        QCOMPARE(doc(0).id, older);
        QVERIFY(!view.selectedId());
        QVERIFY(!test::showsPage(view, "mainStack", "document"));
        QCOMPARE(test::part<RecordSideList>(view, "list")->rowCount(), 1);
        // The keyboard rests on the document that took the row, which Space opens.
        RecordRow* row = test::part<RecordSideList>(view, "list")->row(0);
        // Returns an empty string when the keyboard focus is on the row; otherwise it returns a
        // description used as the failure message.
        const QString problem = test::keyboardRestsOnRow(row);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Space on the focused row selects its document.
        QTest::keyClick(row, Qt::Key_Space);
        QCOMPARE(view.selectedId(), std::optional(older));
    }

    // The editor shows these characters in its own form; a written text holding them is saved once, not
    // again at every refresh.
    void writtenTextWithCharactersTheEditorChangesSavesOnce_data()
    {
        QTest::addColumn<QString>("written");
        QTest::newRow("CR") << QStringLiteral("one\rtwo");
        QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo");
        QTest::newRow("no-break space") << QStringLiteral("one\u00A0two");
        QTest::newRow("line separator") << QStringLiteral("one\u2028two");
        QTest::newRow("paragraph separator") << QStringLiteral("one\u2029two");
    }

    // The content is written through the binding rather than the editor, so the editor must take
    // it in, and show it in its own form, without writing that form back.
    void writtenTextWithCharactersTheEditorChangesSavesOnce()
    {
        QFETCH(QString, written);
        WritingView view(m_state.get(), &m_state->operations().records());
        view.addDocument();
        settle();
        const QUuid id = doc(0).id;
        // Every profileChanged emission stands for one save.
        QSignalSpy saves(m_state.get(), &AppState::profileChanged);
        m_state->binding(&Profile::docs, id)->update([&](CopyDoc& d) { d.content = written; });
        // Several settles give the view repeated chances to write back; none may happen.
        for (int turn = 0; turn < 4; ++turn)
            settle();
        // The written text, then the editor's date stamp; nothing after.
        QCOMPARE(saves.size(), 2);
        // The stored text keeps the characters exactly as written, and the stamp equals the test
        // clock's current time.
        QCOMPARE(doc(0).content, written);
        QCOMPARE(doc(0).updatedAt, Date::now());
        QVERIFY(
            test::part<QPlainTextEdit>(view, "textEditor")->toPlainText().startsWith(QStringLiteral("one")));
    }

    // Text pasted into the editor is stored as it was given, and a letter typed into a written answer
    // changes that letter alone: line breaks of every kind and no-break spaces stay as they were.
    void pastedAndTypedTextIsKeptExactly_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b");
        QTest::newRow("CR") << QStringLiteral("a\rb");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
        // Ends with a lone CR, which makes the later Return in the test be stored as a CR rather
        // than an LF.
        QTest::newRow("breaks at both ends") << QStringLiteral("\r\nx\r");
        // About 180,000 characters mixing every break kind and no-break spaces.
        QTest::newRow("a large mixed paste")
            << QStringLiteral("Line\u00A0one\r\nline two\rline\u2028three\u2029\n").repeated(5000);
    }

    void pastedAndTypedTextIsKeptExactly()
    {
        QFETCH(QString, pasted);
        WritingView view(m_state.get(), &m_state->operations().records());
        view.addDocument();
        settle();
        const QUuid id = doc(0).id;
        // Shown positions: "# Title" covers 0–6, its CR LF pair is position 7, and "First line"
        // covers 8–17. That is why the selection below runs from 8 to 18.
        const QString answer = QStringLiteral("# Title\r\nFirst line\rSecond\u00A0line\u2029End");
        m_state->binding(&Profile::docs, id)->update([&](CopyDoc& d) { d.content = answer; });
        settle();
        auto* editor = test::part<QPlainTextEdit>(view, "textEditor");
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        // Appending "!" at the end leaves the CR LF pair, the lone CR, the no-break space and the
        // paragraph separator untouched.
        type(editor, QStringLiteral("!"));
        QCOMPARE(doc(0).content, answer + u'!');

        // "First line", the document's second paragraph, pasted over.
        QTextCursor selection = editor->textCursor();
        selection.setPosition(8);
        selection.setPosition(18, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        QCOMPARE(selection.selectedText(), QStringLiteral("First line"));
        QApplication::clipboard()->setText(pasted);
        // Ctrl+V replaces just the ten selected characters with the clipboard text, exactly as it
        // was given.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        const QString withPaste =
            QStringLiteral("# Title\r\n") + pasted + QStringLiteral("\rSecond\u00A0line\u2029End!");
        QCOMPARE(doc(0).content.size(), withPaste.size());
        QCOMPARE(doc(0).content, withPaste);

        // Return is a line feed (a CR after a lone CR, two breaks as shown); a key that removes a break
        // removes it whole.
        QTest::keyClick(editor, Qt::Key_Return);
        // Return is stored as an LF. After a paste that ends in a lone CR, an LF would join that
        // CR into one CR LF break, so a CR is stored instead.
        const QChar typedReturn = pasted.endsWith(u'\r') ? u'\r' : u'\n';
        QCOMPARE(doc(0).content, QStringLiteral("# Title\r\n") + pasted + typedReturn +
                                     QStringLiteral("\rSecond\u00A0line\u2029End!"));
        // The cursor ends up after "# Title". Delete there removes the whole CR LF pair, both
        // characters, joining the title to the pasted text.
        editor->moveCursor(QTextCursor::Start);
        editor->moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(doc(0).content, QStringLiteral("# Title") + pasted + typedReturn +
                                     QStringLiteral("\rSecond\u00A0line\u2029End!"));
        // flush() writes the profile and reports success. Loading the store back shows the exact
        // characters survived the round trip.
        QVERIFY(m_state->saver().flush());
        QCOMPARE(SecureStore::load()->docs.front().content, doc(0).content);
    }

    // An edit that would bring a lone CR and an LF together at either of its edges keeps them two breaks, as
    // the editor shows them (the LF is kept as CR): the stored breaks stay the editor's and later typing
    // lands where the cursor is.
    void editsNextToALoneCrKeepItsBreaksApart_data()
    {
        // from and to are editor positions. A key of 0 means the pasted text is pasted over the
        // selection instead. Example: in "a\rX\nb" the selection 2–3 is X, and Return gives
        // "a\r\n\nb". Both LFs follow the CR at the edge, so they are kept as CRs: "a\r\r\rb".
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        const QString none;
        QTest::newRow("Return after a lone CR")
            << QStringLiteral("a\rb") << 2 << 2 << int(Qt::Key_Return) << none << QStringLiteral("a\r\rb");
        QTest::newRow("Return between a CR and an LF")
            << QStringLiteral("a\rX\nb") << 2 << 3 << int(Qt::Key_Return) << none
            << QStringLiteral("a\r\r\rb");
        QTest::newRow("paste starting with LF after a lone CR")
            << QStringLiteral("a\rb") << 2 << 2 << 0 << QStringLiteral("\n\nx\r\n")
            << QStringLiteral("a\r\r\rx\r\nb");
        // "x\r" pasted at 1 in "a\nb" gives "ax\r\nb". The LF after the pasted CR becomes a CR:
        // "ax\r\rb".
        QTest::newRow("paste ending with CR before an LF")
            << QStringLiteral("a\nb") << 1 << 1 << 0 << QStringLiteral("x\r") << QStringLiteral("ax\r\rb");
        QTest::newRow("Delete between a CR and an LF")
            << QStringLiteral("a\rX\nb") << 2 << 2 << int(Qt::Key_Delete) << none << QStringLiteral("a\r\rb");
        QTest::newRow("Backspace between a CR and LFs")
            << QStringLiteral("a\rX\n\nb") << 3 << 3 << int(Qt::Key_Backspace) << none
            << QStringLiteral("a\r\r\rb");
        QTest::newRow("selection removed between a CR and an LF")
            << QStringLiteral("a\rXY\nb") << 2 << 4 << int(Qt::Key_Backspace) << none
            << QStringLiteral("a\r\rb");
        QTest::newRow("selection pasted over with a CR before an LF")
            << QStringLiteral("a\rXY\nb") << 2 << 4 << 0 << QStringLiteral("x\r")
            << QStringLiteral("a\rx\r\rb");
    }

    void editsNextToALoneCrKeepItsBreaksApart()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, key);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        WritingView view(m_state.get(), &m_state->operations().records());
        view.addDocument();
        settle();
        m_state->binding(&Profile::docs, doc(0).id)->update([&](CopyDoc& d) { d.content = text; });
        settle();
        auto* editor = test::part<QPlainTextEdit>(view, "textEditor");
        editor->setFocus();
        QTextCursor selection = editor->textCursor();
        selection.setPosition(from);
        selection.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        // Key 0 stands for a paste through the clipboard.
        if (key == 0) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(editor, Qt::Key(key));
        }
        QCOMPARE(doc(0).content, expected);
        // The editor shows one paragraph more than the stored text has breaks, so its shown breaks
        // and the stored ones still agree.
        QCOMPARE(shownBreaks(doc(0).content) + 1, editor->blockCount());
        // The cursor left by the edit is mapped to an exact index, so the z must land there and
        // the ! at the very end.
        const int cursor = editor->textCursor().position();
        type(editor, QStringLiteral("z"));
        editor->moveCursor(QTextCursor::End);
        type(editor, QStringLiteral("!"));
        QCOMPARE(doc(0).content, expected.insert(exactIndexOf(expected, cursor), u'z') + u'!');
    }

    // Keys pressed anywhere, forward and back through a text of every kind of line break, change the stored
    // text where they were pressed and nowhere else.
    void keysAnywhereChangeTheTextWhereTheyArePressed()
    {
        WritingView view(m_state.get(), &m_state->operations().records());
        view.addDocument();
        settle();
        QString expected =
            QStringLiteral("One\r\ntwo\rthree\nfour\u2029five\u00A0six\r\n\r\nseven\r\neight\rX\n\r\rY\n");
        m_state->binding(&Profile::docs, doc(0).id)->update([&](CopyDoc& d) { d.content = expected; });
        settle();
        auto* editor = test::part<QPlainTextEdit>(view, "textEditor");
        editor->setFocus();
        // A fixed seed gives the same 300 steps on every run.
        QRandomGenerator random(46);
        for (int step = 0; step < 300; ++step) {
            // A shown position up to and including the end is picked, and converted to its exact
            // index for building the expected text.
            const qsizetype length = shownLength(expected);
            const qsizetype position = random.bounded(int(length) + 1);
            QString next = expected;
            const qsizetype at = exactIndexOf(expected, position);
            const int key = int(random.bounded(4));
            // Keys 0 to 3 are a letter, Return, Backspace and Delete. Each expected text is
            // rebuilt with withBreaksApart, as the view keeps a lone CR apart from an LF.
            if (key == 0)
                next = withBreaksApart(next.insert(at, QChar(u'a' + step % 26)), at, at + 1);
            else if (key == 1)
                next = withBreaksApart(next.insert(at, u'\n'), at, at + 1);
            else if (key == 2 && position > 0)
                next = withBreaksApart(next.remove(exactIndexOf(expected, position - 1),
                                                   at - exactIndexOf(expected, position - 1)),
                                       exactIndexOf(expected, position - 1),
                                       exactIndexOf(expected, position - 1));
            else if (key == 3 && position < length)
                next = withBreaksApart(next.remove(at, exactIndexOf(expected, position + 1) - at), at, at);
            else
                continue;
            QTextCursor cursor = editor->textCursor();
            cursor.setPosition(int(position));
            editor->setTextCursor(cursor);
            if (key == 0)
                QTest::keyClick(editor, char('a' + step % 26));
            else
                QTest::keyClick(editor,
                                std::array{Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}[key - 1]);
            expected = next;
            QCOMPARE(doc(0).content, expected);
            QCOMPARE(shownBreaks(expected) + 1, editor->blockCount());
            // Settling every 50 steps lets the deferred work run between bursts of keys as well as
            // at the end.
            if (step % 50 == 0)
                settle();
        }
        settle();
        // After 300 edits the shown word count still equals a full recount of the expected text.
        QCOMPARE(checkValues(view)[0], TextChecks::words(TextChecks::countsOf(expected)));
    }

    void keysLeaveATakenTextAsItWas_data()
    {
        QTest::addColumn<QString>("text");
        const QString paragraph = QStringLiteral("one\r\ntwo\rthree\u00A0four ");
        QTest::newRow("short") << paragraph;
        // Long enough for the editor to have its spare text made ahead when it gets the focus.
        QTest::newRow("long") << paragraph.repeated(4000);
    }

    // Keys typed between saves, each written into the memory of the text before the last one once nothing
    // else holds it, change the text exactly; a text taken from the profile meanwhile, as a save takes it,
    // stays as it was taken.
    void keysLeaveATakenTextAsItWas()
    {
        QFETCH(QString, text);
        WritingView view(m_state.get(), &m_state->operations().records());
        // The window is shown and active, so the focus changes below really happen.
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.addDocument();
        settle();
        QString expected = text;
        m_state->binding(&Profile::docs, doc(0).id)->update([&](CopyDoc& d) { d.content = expected; });
        settle();
        auto* editor = test::part<QPlainTextEdit>(view, "textEditor");
        editor->moveCursor(QTextCursor::End);
        std::vector<std::pair<QString, QString>> taken;
        for (int key = 0; key < 12; ++key) {
            // The focus comes (back) to the editor: a spare text made ahead is in place before the key.
            if (key % 6 == 0) {
                test::part<QLineEdit>(view, "titleField")->setFocus();
                editor->setFocus();
                QVERIFY(editor->hasFocus());
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
            }
            // Keys 3, 7 and 11 are Backspace; the rest append a letter.
            if (key % 4 == 3) {
                QTest::keyClick(editor, Qt::Key_Backspace);
                expected.chop(1);
            } else {
                const QChar letter(u'a' + key);
                type(editor, letter);
                expected += letter;
            }
            QCOMPARE(doc(0).content, expected);
            // Keys 0, 3, 6 and 9 keep the profile's text next to a copy built from the raw
            // characters, so that copy has a buffer of its own. The final loop shows that no later
            // key changed a text taken earlier.
            if (key % 3 == 0)
                taken.emplace_back(doc(0).content, QString(expected.constData(), expected.size()));
            // Waits, running an event loop, until the save has written, so each key follows a
            // finished save.
            QVERIFY(QCoro::waitFor(m_state->saver().whenWritten()));
        }
        for (const auto& [text, asTaken] : taken)
            QCOMPARE(text, asTaken);
    }

    void model()
    {
        StandIn standIn;
        // The old state is destroyed first. A model file is then written at the engine's default
        // path, and the new state's local AI settings point at the StandIn.
        m_state.reset();
        StandIn::writeModel(Engine::defaultModelPath());
        ServiceSettings settings = m_settings;
        settings.localAI = standIn.engineConfig(settings.localAI);
        m_state = std::make_unique<AppState>(settings);
        m_state->startBackgroundWork();
        // Polls until the engine reports itself online.
        QTRY_VERIFY(m_state->aiOnline());
        // Sets the business name, which the prompt is later checked to contain.
        m_state->updateProfile([](Profile& p) { p.business = QStringLiteral("Coffee roastery"); });
        WritingView view(m_state.get(), &m_state->operations().records());
        view.addDocument();
        const QUuid first = doc(0).id;
        // The brief is cleared first, so the typed text is its whole value.
        test::part<TextRow>(view, "briefField")->setText(QString());
        QTest::keyClicks(test::part<TextRow>(view, "briefField")->editor(),
                         QStringLiteral("Spring blend launch"));
        QCOMPARE(doc(0).brief, QStringLiteral("Spring blend launch"));

        // Written through the model; a second press meanwhile asks nothing more.
        standIn.setBehaviour({{"chatDelayMs", 300}, {"content", "# Spring blend\nBright and sweet."}});
        const int before = standIn.requestsTo("/v1/chat/completions").size();
        test::part<GhostButton>(view, "writeButton")->click();
        QCOMPARE(test::part<GhostButton>(view, "writeButton")->text(), QStringLiteral("Writing…"));
        // While writing, only the write button changes its label.
        QCOMPARE(test::part<GhostButton>(view, "seoButton")->text(), QStringLiteral("SEO brief"));
        test::part<GhostButton>(view, "seoButton")->click();
        test::part<GhostButton>(view, "writeButton")->click();
        QTRY_COMPARE(test::part<GhostButton>(view, "writeButton")->text(), QStringLiteral("Write it"));
        settle();
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), before + 1);
        QCOMPARE(doc(0).content, QStringLiteral("# Spring blend\nBright and sweet."));
        QCOMPARE(test::part<QPlainTextEdit>(view, "textEditor")->toPlainText(), doc(0).content);
        QCOMPARE(test::part<ValueRow>(view, QStringLiteral("check%1").arg(3))->value(),
                 QStringLiteral("present"));
        // The last prompt holds the brief, the kind in lower case and the business name.
        const QString prompt = chatContent(standIn.requestsTo("/v1/chat/completions").constLast());
        QVERIFY(prompt.contains(QStringLiteral("Spring blend launch")));
        QVERIFY(prompt.contains(QStringLiteral("landing page")));
        QVERIFY(prompt.contains(QStringLiteral("Coffee roastery")));

        // An SEO brief replaces the text and the kind.
        standIn.setBehaviour({{"content", "## Keywords"}});
        test::part<GhostButton>(view, "seoButton")->click();
        QTRY_COMPARE(doc(0).kind, QStringLiteral("SEO brief"));
        QCOMPARE(doc(0).content, QStringLiteral("## Keywords"));
        QTRY_COMPARE(test::part<ChoiceRow>(view, "kindPicker")->menu()->currentText(),
                     QStringLiteral("SEO brief"));

        // A failed request changes nothing.
        QTRY_VERIFY(!view.isBusy());
        const CopyDoc unchanged = doc(0);
        // A 500 status with an empty JSON body counts as failed; the document must compare equal
        // to the snapshot.
        standIn.setBehaviour({{"chatStatus", 500}, {"chatBody", "{}"}});
        test::part<GhostButton>(view, "writeButton")->click();
        QTRY_VERIFY(!view.isBusy());
        QCOMPARE(doc(0), unchanged);

        // The result lands in the document it was asked for, even when another is open; its date stays.
        // The answer cannot come before the test returns to the event loop, after the switch.
        standIn.setBehaviour({{"content", "Late result"}});
        // The new document is added before the event loop runs again. The result still lands in
        // the document it was asked for, by id, and leaves that document's stamp alone.
        test::part<GhostButton>(view, "writeButton")->click();
        view.addDocument();
        QTRY_VERIFY(!view.isBusy());
        QCOMPARE(m_state->binding(&Profile::docs, first)->get().content, QStringLiteral("Late result"));
        QCOMPARE(m_state->binding(&Profile::docs, first)->get().updatedAt, unchanged.updatedAt);
        QCOMPARE(doc(0).content, QString());

        // Deleted while it ran: the result is dropped, a new document stays empty.
        view.select(first);
        test::part<GhostButton>(view, "writeButton")->click();
        test::part<GhostButton>(view, "deleteButton")->click();
        view.addDocument();
        QTRY_VERIFY(!view.isBusy());
        QVERIFY(!m_state->binding(&Profile::docs, first));
        QCOMPARE(doc(0).content, QString());
        QCOMPARE(doc(1).content, QString());

        // Switched off: nothing is asked.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("copy.write"), Permission::off); });
        const int asked = standIn.requestsTo("/v1/chat/completions").size();
        test::part<GhostButton>(view, "writeButton")->click();
        test::part<GhostButton>(view, "seoButton")->click();
        QVERIFY(!view.isBusy());
        // Switched on again, the next request is the first the stand-in gets after the refused ones.
        m_state->updateProfile(
            [](Profile& p) { p.permissions.insert(QStringLiteral("copy.write"), Permission::free); });
        // Switched back on, the click starts a request at once, and exactly one more reaches the
        // StandIn.
        test::part<GhostButton>(view, "writeButton")->click();
        QVERIFY(view.isBusy());
        QTRY_VERIFY(!view.isBusy());
        QCOMPARE(standIn.requestsTo("/v1/chat/completions").size(), asked + 1);
    }
};

int main(int argc, char* argv[])
{
    return test::runViewTest<tst_WritingView>(argc, argv);
}

#include "tst_writingview.moc"
