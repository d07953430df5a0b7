/*
 * Checks the shared widgets by building each one alone and driving it with synthetic mouse,
 * keyboard and accessibility input. It then reads back sizes, signals, accessible names and
 * rendered pixels. Pixel checks grab or render a widget and compare images in three ways: runs of
 * inked rows for lines of drawing, pixels that differ between two renders to find where text lies,
 * and the theme's contrast function for legibility. initTestCase applies the theme once, so every
 * widget built later gets themed fonts and colours.
 */
#include "main/ModuleTab.h"
#include "main/StatusPill.h"
#include "model/Records.h"
#include "modules/CellTable.h"
#include "modules/QuickEntry.h"
#include "modules/RecordRow.h"
#include "modules/TableRowDelegate.h"
#include "modules/TextButton.h"
#include "modules/booking/ChoiceChip.h"
#include "modules/budget/EnvelopeCard.h"
#include "modules/calendar/DayCell.h"
#include "modules/calendar/EventRow.h"
#include "modules/campaigns/CampaignRow.h"
#include "modules/invoices/InvoiceLineRow.h"
#include "theme/Card.h"
#include "theme/ElidingComboBox.h"
#include "theme/EmptyState.h"
#include "theme/ExactTextEdit.h"
#include "theme/FigureLabel.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/NumberField.h"
#include "theme/PaneHeader.h"
#include "theme/PermissionPicker.h"
#include "theme/PlainTextEdit.h"
#include "theme/PrimaryButton.h"
#include "theme/SearchBox.h"
#include "theme/SegmentedControl.h"
#include "theme/SideItem.h"
#include "theme/StatTile.h"
#include "theme/Switch.h"
#include "theme/Tag.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"
#include "theme/ThreePane.h"
#include "theme/ToolButton.h"
#include "theme/TypedDateTimeEdit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nomira;

namespace {

// Content of a known, fixed size, so a container's size hint or geometry can be compared with
// exact numbers; it has no parent until a layout or container takes it.
QWidget* fixedBox(int width, int height)
{
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

// A widget with no accessibility interface reads as an empty name, which the name checks then fail
// on.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Matches each child button's text against the picker's own label for the level, so the lookup
// follows whatever wording the picker uses.
QAbstractButton* segmentButton(PermissionPicker& picker, Permission level)
{
    for (auto* button : picker.findChildren<QAbstractButton*>())
        if (button->text() == PermissionPicker::label(level))
            return button;
    return nullptr;
}

// Every field is fixed except the last, `acts`, which the picker tests switch to compare a
// capability that acts with one that only reads.
Capability capability(bool acts)
{
    return Capability{CapabilityId::mailSend, QStringLiteral("mail.send"), QStringLiteral("Send replies"),
                      QStringLiteral("Sends the replies you approve from your own address."), acts};
}

} // namespace

// The shared components: the sizes and states screens rely on, the clicks they report, and the names
// assistive technology reads.
class tst_Components : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void primaryButtonSize_data();
    void primaryButtonSize();
    void disabledPrimaryButtonIgnoresClicks();
    void ghostButtonIconAddsItsColumnOnly();
    void fittedTextShowsWhatFitsWhole_data();
    void fittedTextShowsWhatFitsWhole();
    void rightToLeftTextEndsInEllipsisAtItsCut_data();
    void rightToLeftTextEndsInEllipsisAtItsCut();
    void figureShrinksThenWrapsButIsNeverCut_data();
    void figureShrinksThenWrapsButIsNeverCut();
    void toolButtonHasFixedSizeAndItsHelpAsName();
    void tagDrawsCapitalsAndKeepsText();
    void cardAndTileAddTheirPaddingOnly();
    void emptyStateHidesEmptyDetail();

    void threePaneKeepsSideWidths_data();
    void threePaneKeepsSideWidths();
    void threePaneCentresShortContent();
    void paneHeaderIs36HighPlusHairline();
    void sideItemClickLeavesSelectionToCaller();
    void moduleTabDrawsAsNewAfterSwitches_data();
    void moduleTabDrawsAsNewAfterSwitches();
    void sideItemPressedThroughAccessibilityClicks();
    void searchBoxClearButtonFollowsText();
    void multiLinePasteTakesOnlyText_data();
    void multiLinePasteTakesOnlyText();

    void permissionPickerShowsDefaultWithoutWriting_data();
    void permissionPickerShowsDefaultWithoutWriting();
    void permissionPickerReportsOnlyNewChoices();

    void everyControlHasAnAccessibleName();
    void controlsStandOutFromTheirCard_data();
    void controlsStandOutFromTheirCard();
    void textTonesReadOverEveryPane();
    void textOnLighterFillsReads_data();
    void textOnLighterFillsReads();
    void focusRingCoversNoText_data();
    void focusRingCoversNoText();
};

void tst_Components::initTestCase()
{
    // Every test measures themed fonts and colours, so the theme is applied before any widget is
    // built.
    Theme::apply(*qApp);
}

void tst_Components::primaryButtonSize_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("two letters") << "OK";
    QTest::newRow("long title") << "Download the model and start the engine now";
}

void tst_Components::primaryButtonSize()
{
    QFETCH(QString, title);
    PrimaryButton button(title);
    const int textWidth = QFontMetrics(button.font()).horizontalAdvance(title);
    // The width is the text's advance or 120, whichever is more, plus 28 of padding: "OK" takes
    // the 120 floor and measures 148, while the long title measures its own advance plus 28.
    QCOMPARE(button.sizeHint().width(), qMax(120, textWidth) + 28);
    // 148 is the floor plus padding, so no title, however short, gives a narrower button.
    QVERIFY(button.sizeHint().width() >= 148);
}

void tst_Components::disabledPrimaryButtonIgnoresClicks()
{
    // The second argument starts the button unclickable here: the first click must not be counted,
    // and the same click after setDisabled(false) is counted once.
    PrimaryButton button(QStringLiteral("Continue"), true);
    button.show();
    QSignalSpy clicks(&button, &PrimaryButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    button.setDisabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
}

void tst_Components::ghostButtonIconAddsItsColumnOnly()
{
    GhostButton plain(QStringLiteral("Delete"), QString(), Theme::bad());
    GhostButton withIcon(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad());
    const int textWidth = QFontMetrics(plain.font()).horizontalAdvance(QStringLiteral("Delete"));
    // Text advance plus 20 of padding. The icon adds only its symbol width at size 12 plus a gap
    // of 6, so both buttons share the text part.
    QCOMPARE(plain.sizeHint().width(), textWidth + 20);
    QCOMPARE(withIcon.sizeHint().width(), textWidth + 20 + Theme::symbolSize(12) + 6);
}

void tst_Components::fittedTextShowsWhatFitsWhole_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("text");
    // Titles whose unrounded width lies above their rounded width in some size: elidedText alone cuts them
    // in a room of exactly that width.
    for (const int size : {11, 12, 13, 15}) {
        // Four sizes by four titles give sixteen rows, mixing short and long Latin titles, one
        // with a diacritic, and a right-to-left title.
        for (const QString& text :
             {QStringLiteral("New event"), QStringLiteral("Rebuild from invoices and expenses"),
              QStringLiteral("Weekly review with Łukasz"), QStringLiteral("اجتماع الفريق")})
            QTest::addRow("%d px: %s", size, qPrintable(text)) << size << text;
    }
}

void tst_Components::fittedTextShowsWhatFitsWhole()
{
    QFETCH(int, pixelSize);
    QFETCH(QString, text);
    const QFontMetrics metrics(Theme::font(pixelSize));
    // horizontalAdvance returns whole pixels; this rounded width is the room in which, per the
    // rows above, elision alone would cut, and fittedText must keep the text whole in it.
    const int width = metrics.horizontalAdvance(text);
    QCOMPARE(fittedText(metrics, text, width), text);
    // More room than needed must never change the text.
    QCOMPARE(fittedText(metrics, text, width + 40), text);
    // One pixel short must cut, leaving a shortened text that ends in the ellipsis.
    const QString cut = fittedText(metrics, text, width - 1);
    // Right-to-left text ends in a right-to-left mark after the "…" (see
    // rightToLeftTextEndsInEllipsisAtItsCut).
    QVERIFY2(cut != text && QString(cut).remove(QChar(0x200F)).endsWith(u'…'), qPrintable(cut));
    // Negative room must not fail: the result may be empty or a single character, nothing longer.
    QVERIFY(fittedText(metrics, text, -5).size() <= 1);
}

void tst_Components::rightToLeftTextEndsInEllipsisAtItsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Arabic") << QStringLiteral("عرض السعر للمرحلة الثانية من إعادة تصميم العلامة التجارية");
    QTest::newRow("Hebrew") << QStringLiteral("הצעת מחיר לשלב השני של המיתוג מחדש של כל החנויות");
    QTest::newRow("Arabic after Latin")
        << QStringLiteral("Re: عرض السعر للمرحلة الثانية من إعادة تصميم العلامة");
}

// Text cut inside a run keeps its logical start and ends in "…" where it was cut, whatever the direction
// the line is laid out in: on the left of a right-to-left run, not beside its first word on the right,
// and on the right of a left-to-right run that ends a right-to-left line.
void tst_Components::rightToLeftTextEndsInEllipsisAtItsCut()
{
    QFETCH(QString, text);
    const QFont font = Theme::font(13);
    const QFontMetrics metrics(font);
    // Half the text's advance forces a cut somewhere in the middle of the run.
    const QString shown = fittedText(metrics, text, metrics.horizontalAdvance(text) / 2);
    const qsizetype ellipsis = shown.indexOf(u'…');
    // A position above 0 also requires that at least one character was kept before the ellipsis.
    QVERIFY2(ellipsis > 0, qPrintable(shown));
    // Everything before the ellipsis is a prefix of the original, so the cut keeps the logical
    // start.
    QVERIFY(text.startsWith(shown.left(ellipsis)));
    qsizetype lastLetter = ellipsis - 1;
    // Walks back over spaces and punctuation to the last letter kept, stopping at index 0; that
    // letter's direction tells which run the cut fell in.
    while (lastLetter > 0 && !shown.at(lastLetter).isLetter())
        --lastLetter;
    const QChar::Direction cutDirection = shown.at(lastLetter).direction();
    // DirR covers right-to-left letters such as Hebrew and DirAL Arabic letters; both read right
    // to left.
    const bool cutRightToLeft = cutDirection == QChar::DirR || cutDirection == QChar::DirAL;

    // The same string is laid out in both paragraph directions, since the rule must hold whichever
    // way the line runs.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QTextLayout layout(shown, font);
        QTextOption option;
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // A character lies between the cursor positions before and after it.
        const qreal ellipsisCentre = (line.cursorToX(ellipsis) + line.cursorToX(ellipsis + 1)) / 2;
        const qreal lastLetterCentre = (line.cursorToX(lastLetter) + line.cursorToX(lastLetter + 1)) / 2;
        // The "…" sits right next to the last letter kept, on the side the cut run reads towards.
        QVERIFY2(cutRightToLeft ? ellipsisCentre < lastLetterCentre : ellipsisCentre > lastLetterCentre,
                 qPrintable(QStringLiteral("%1 direction %2").arg(shown).arg(int(direction))));
        // Within two ellipsis widths of the letter, so the ellipsis sits beside the cut rather
        // than at the far end of the line.
        QVERIFY2(qAbs(ellipsisCentre - lastLetterCentre) < 2 * metrics.horizontalAdvance(u'…'),
                 qPrintable(QStringLiteral("%1 direction %2").arg(shown).arg(int(direction))));
    }
}

void tst_Components::figureShrinksThenWrapsButIsNeverCut_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<int>("lines");
    const QString figure = QStringLiteral("IDR 1,242,688,705,810.66");
    const QFontMetrics full(Theme::font(18, QFont::DemiBold));
    // natural is the figure's width at its full 18 px demi-bold size; each row sets the room it
    // gets against that width.
    const int natural = full.horizontalAdvance(figure);
    // Two spare pixels: the figure stays at full size on one line.
    QTest::newRow("room for it") << natural + 2 << true << 1;
    // 90 % of its width: smaller type still fits on one line, so the drawn width falls below the
    // full-size width.
    QTest::newRow("a little short") << natural * 9 / 10 << false << 1;
    // Half: even smaller type cannot hold it on one line, so it goes onto two.
    QTest::newRow("half") << natural / 2 << false << 2;
    // 10 px is below the label's minimum; the layout still gives it at least its minimum width,
    // and it draws as two lines.
    QTest::newRow("less than it asks for") << 10 << false << 2;
}

namespace {

// What a widget draws, read from its pixels: the lines of ink (rows of drawn pixels between empty rows),
// the width of the widest and where the ink lies.
struct Ink {
    // Runs of inked rows, each ended by a fully transparent row or the bottom edge.
    int lines = 0;
    // Width of the widest run, from its leftmost to its rightmost inked pixel across all its rows.
    int widestLine = 0;
    // Union of every drawn pixel, in the widget's coordinates.
    QRect bounds;
};

Ink inkOf(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Starting fully transparent makes any alpha above 0 mean the widget drew there.
    image.fill(Qt::transparent);
    // Without the window's background: every pixel that is not transparent is the widget's own drawing.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    Ink ink;
    // lineLeft starts past the right edge and lineRight at -1, so the first inked pixel sets both,
    // and lineRight below 0 marks a run with no ink yet.
    int lineLeft = image.width();
    int lineRight = -1;
    // Closes the current run and resets for the next. For example, ink from x 3 to x 102 records a
    // width of 100. Repeated empty rows call it again but find nothing to close.
    const auto endLine = [&] {
        if (lineRight < 0)
            return;
        ++ink.lines;
        ink.widestLine = std::max(ink.widestLine, lineRight - lineLeft + 1);
        lineLeft = image.width();
        lineRight = -1;
    };
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            inked = true;
            lineLeft = std::min(lineLeft, x);
            lineRight = std::max(lineRight, x);
            ink.bounds |= QRect(x, y, 1, 1);
        }
        if (!inked)
            endLine();
    }
    // Closes a run that reaches the bottom edge, where no empty row follows it.
    endLine();
    return ink;
}

} // namespace

// A figure short of room takes smaller type, then a second line at its space; its layout never gives it
// less than its widest word at the smallest size, and it never ends in "…". Read from what is drawn.
void tst_Components::figureShrinksThenWrapsButIsNeverCut()
{
    // Six pixels around the figure: ink drawn outside the contents rect lands in these margins and
    // fails the bounds check below.
    constexpr int margin = 6;
    QFETCH(int, width);
    QFETCH(bool, fullSize);
    QFETCH(int, lines);
    QWidget box;
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new FigureLabel(18, QFont::DemiBold, Theme::Tone::text);
    label->setText(QStringLiteral("IDR 1,242,688,705,810.66"));
    // A figure drawn wider or taller than its room would run into these margins.
    label->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(label);
    // The label's contents get exactly `width`; a height of 200 leaves room for two lines.
    box.resize(width + 2 * margin, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // The layout never shrinks the label below its minimum, even in the 10 px row.
    QVERIFY(label->width() >= label->minimumSizeHint().width());
    const Ink ink = inkOf(label);
    QCOMPARE(ink.lines, lines);
    // At its full size the figure's ink is about as wide as the text's advance; smaller type draws it
    // narrower.
    const qreal natural = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    // 95 % of the natural advance separates ink drawn at full size from ink drawn in smaller type.
    QVERIFY2((ink.widestLine > 0.95 * natural) == fullSize,
             qPrintable(QStringLiteral("%1 of %2").arg(ink.widestLine).arg(natural)));
    // Never below the smallest size: the widest word is drawn at least as wide as it is there (the least
    // width the label asks for), bearings aside.
    QVERIFY2(ink.widestLine >= label->minimumSizeHint().width() - 2 * margin - 3,
             qPrintable(QString::number(ink.widestLine)));
    // Whole: the ink stays inside the figure's room, bearings aside.
    const QRect room = label->contentsRect().adjusted(-1, -1, 1, 1);
    QVERIFY2(room.contains(ink.bounds), qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside %5,%6 %7x%8")
                                                       .arg(ink.bounds.x())
                                                       .arg(ink.bounds.y())
                                                       .arg(ink.bounds.width())
                                                       .arg(ink.bounds.height())
                                                       .arg(room.x())
                                                       .arg(room.y())
                                                       .arg(room.width())
                                                       .arg(room.height())));
    // The label's text itself is never shortened, whatever was drawn.
    QCOMPARE(label->text(), QStringLiteral("IDR 1,242,688,705,810.66"));
}

void tst_Components::toolButtonHasFixedSizeAndItsHelpAsName()
{
    ToolButton settings(QStringLiteral("gearshape"), QStringLiteral("Settings and permissions"), false);
    // 30 by 26 regardless of symbol; the help text serves as both tooltip and accessible name.
    QCOMPARE(settings.size(), QSize(30, 26));
    QCOMPARE(settings.toolTip(), QStringLiteral("Settings and permissions"));
    QCOMPARE(accessibleName(&settings), QStringLiteral("Settings and permissions"));
    ToolButton on(QStringLiteral("gearshape"), QStringLiteral("Settings and permissions"), true);
    // The third argument, true here, does not change the tooltip.
    QCOMPARE(on.toolTip(), QStringLiteral("Settings and permissions"));

    ToolButton next(QStringLiteral("chevron.right"), QString(), false);
    QCOMPARE(next.toolTip(), QString());
    // With no help text there is no tooltip, and the name falls back to the icon's own
    // description.
    QCOMPARE(accessibleName(&next), Icons::description(QStringLiteral("chevron.right")));
}

void tst_Components::tagDrawsCapitalsAndKeepsText()
{
    Tag lower(QStringLiteral("paid"), Theme::good());
    Tag upper(QStringLiteral("PAID"), Theme::good());
    QCOMPARE(lower.text(), QStringLiteral("paid"));
    // Both cases take the same size because the tag draws capitals, while text() keeps the lower
    // case it was given.
    QCOMPARE(lower.sizeHint(), upper.sizeHint());
    // The tag is wider than the bare lower-case word at its font, so it adds width around the
    // word.
    QVERIFY(lower.sizeHint().width() >
            QFontMetrics(Theme::font(10.5, QFont::DemiBold)).horizontalAdvance(u"paid"_qs));
}

void tst_Components::cardAndTileAddTheirPaddingOnly()
{
    Card card;
    card.contentLayout()->addWidget(fixedBox(100, 50));
    card.show();
    // 100 by 50 of content and 132 by 82 in all: the card adds 16 on every side.
    QCOMPARE(card.sizeHint(), QSize(132, 82));

    StatTile tile(QStringLiteral("Spent this month"), QStringLiteral("$0.00"), QStringLiteral("creditcard"),
                  Theme::accent());
    tile.show();
    // The value label is found as the last QLabel child, created after the title.
    auto* value = tile.findChildren<QLabel*>().last();
    QCOMPARE(value->text(), QStringLiteral("$0.00"));
    QCOMPARE(value->geometry().left(), 14);
    // bottom() is inclusive, hence the -1: the value ends 14 above the tile's lower edge, matching
    // the 14 on its left.
    QCOMPARE(tile.height() - value->geometry().bottom() - 1, 14);
}

void tst_Components::emptyStateHidesEmptyDetail()
{
    EmptyState state(QStringLiteral("tray"), QStringLiteral("Nothing here"), QString());
    state.resize(600, 400);
    state.show();
    QStringList visible;
    // An empty detail must be hidden or blank, so only the title counts as visible.
    for (auto* label : state.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            visible << label->text();
    QCOMPARE(visible, QStringList{QStringLiteral("Nothing here")});
    state.setDetail(QStringLiteral("Connect a mailbox first."));
    visible.clear();
    for (auto* label : state.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            visible << label->text();
    // Setting a detail makes a second visible, non-empty label appear.
    QCOMPARE(visible.size(), 2);
}

void tst_Components::threePaneKeepsSideWidths_data()
{
    QTest::addColumn<int>("inspWidth");
    QTest::addColumn<int>("windowWidth");
    // 1100 wide with the widest inspector leaves the least room for the middle pane.
    QTest::newRow("widest inspector at the minimum width") << 460 << 1100;
    QTest::newRow("widest inspector, wide window") << 460 << 1680;
    QTest::newRow("calendar") << 320 << 1300;
}

void tst_Components::threePaneKeepsSideWidths()
{
    QFETCH(int, inspWidth);
    QFETCH(int, windowWidth);
    // Contents that would like to be wider than their panes.
    ThreePane pane(240, inspWidth, fixedBox(500, 10), new QWidget, fixedBox(900, 10));
    pane.resize(windowWidth, 700);
    pane.show();
    QCOMPARE(pane.findChild<QWidget*>(QStringLiteral("threePaneSide"))->width(), 240);
    QCOMPARE(pane.findChild<QWidget*>(QStringLiteral("threePaneInspector"))->width(), inspWidth);
    // The middle pane takes the rest, less 2. For the first row: 1100 - 240 - 460 - 2 = 398.
    QCOMPARE(pane.findChild<QWidget*>(QStringLiteral("threePaneMain"))->width(),
             windowWidth - 240 - inspWidth - 2);
    // And the middle pane takes the full height.
    QCOMPARE(pane.findChild<QWidget*>(QStringLiteral("threePaneMain"))->height(), 700);
}

void tst_Components::threePaneCentresShortContent()
{
    auto* shortSide = fixedBox(240, 100);
    ThreePane pane(240, 320, shortSide, new QWidget, new QWidget);
    pane.resize(1200, 700);
    pane.show();
    // A side content 100 high is centred in its 240 by 700 column: its centre y matches the
    // column's, 349.
    QCOMPARE(shortSide->geometry().center().y(), QRect(0, 0, 240, 700).center().y());
}

void tst_Components::paneHeaderIs36HighPlusHairline()
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bare = new PaneHeader(QStringLiteral("Mailbox"));
    auto* withButton =
        new PaneHeader(QStringLiteral("Rooms"), new PrimaryButton(QStringLiteral("A tall one")));
    layout->addWidget(bare);
    layout->addWidget(withButton);
    layout->addStretch();
    column.show();
    // 36 plus a 1 px hairline; holding a button does not make the header taller.
    QCOMPARE(bare->height(), 37);
    QCOMPARE(withButton->height(), 37);
    // The header's title is also its accessible name.
    QCOMPARE(accessibleName(bare), QStringLiteral("Mailbox"));
}

void tst_Components::moduleTabDrawsAsNewAfterSwitches_data()
{
    QTest::addColumn<ModuleTab::Fit>("fit");
    QTest::addColumn<int>("width");

    // A throwaway tab supplies the widths: 20 short of the whole width or 16 short of the title
    // width forces a cut drawing, while the symbol row keeps the whole width.
    const ModuleTab tab(Module::invoicing);
    QTest::newRow("whole, then cut") << ModuleTab::Fit::whole << tab.wholeWidth() - 20;
    QTest::newRow("title, then cut") << ModuleTab::Fit::title << tab.titleWidth() - 16;
    QTest::newRow("symbol unless picked") << ModuleTab::Fit::symbol << tab.wholeWidth();
}

// A tab keeps its drawn title for each look between switches: picked and left again after its width or fit
// changed, it draws as a tab new in that state.
void tst_Components::moduleTabDrawsAsNewAfterSwitches()
{
    QFETCH(ModuleTab::Fit, fit);
    QFETCH(int, width);
    // grab paints the tab as it would show now, so comparing two grabs compares what each tab
    // displays.
    const auto drawn = [](ModuleTab& tab) { return tab.grab().toImage(); };
    ModuleTab kept(Module::invoicing);
    kept.setFixedSize(kept.wholeWidth() + 40, kept.sizeHint().height());
    // Drawing both the picked and unpicked look at the first size gives the tab drawings it could
    // keep.
    for (const bool picked : {true, false}) {
        kept.setSelected(picked);
        drawn(kept);
    }
    // Fit and width change while the tab is not picked.
    kept.setFit(fit);
    kept.setFixedSize(width, kept.height());
    // In each state, including picked again, the kept tab must draw exactly like a fresh tab built
    // straight into that state.
    for (const bool picked : {true, false, true}) {
        kept.setSelected(picked);
        ModuleTab fresh(Module::invoicing);
        fresh.setFit(fit);
        fresh.setFixedSize(kept.size());
        fresh.setSelected(picked);
        QCOMPARE(drawn(kept), drawn(fresh));
    }
}

void tst_Components::sideItemClickLeavesSelectionToCaller()
{
    SideItem item(QStringLiteral("Need a reply"), QStringLiteral("arrowshape.turn.up.left"), 0, false);
    item.resize(240, item.sizeHint().height());
    item.show();
    QSignalSpy taps(&item, &SideItem::clicked);
    // The empty middle between title and count is part of the row.
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(160, item.height() / 2));
    // The click is reported, but selection is left to the caller and does not change.
    QCOMPARE(taps.count(), 1);
    QVERIFY(!item.isSelected());
    item.setSelected(true);
    QTest::mouseClick(&item, Qt::LeftButton);
    QCOMPARE(taps.count(), 2);
    QVERIFY(item.isSelected());
    // A count of 0 is still a shown count, distinct from nullopt.
    QCOMPARE(item.count(), std::optional<int>(0));

    SideItem noCount(QStringLiteral("Clients"), QString(), std::nullopt, false);
    // Without a count the item asks for less width.
    QVERIFY(noCount.sizeHint().width() < item.sizeHint().width());
}

void tst_Components::sideItemPressedThroughAccessibilityClicks()
{
    SideItem item(QStringLiteral("Need a reply"), QStringLiteral("arrowshape.turn.up.left"), 0, false);
    item.show();
    QSignalSpy taps(&item, &SideItem::clicked);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&item);
    QVERIFY(face && face->actionInterface());
    QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Not checked before it is selected.
    QVERIFY(!face->state().checked);
    // The accessibility press must emit clicked once, just like a mouse click.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(taps.count(), 1);
    // The selection stays the caller's; once set, assistive technology hears it.
    QVERIFY(!item.isSelected());
    item.setSelected(true);
    QVERIFY(face->state().checked && face->state().selected);
}

void tst_Components::searchBoxClearButtonFollowsText()
{
    SearchBox box(QStringLiteral("Search clients"));
    box.resize(320, 26);
    box.show();
    auto* clear = box.findChild<SymbolButton*>();
    QVERIFY(clear);
    // The clear button is hidden while the field is empty.
    QVERIFY(!clear->isVisible());
    QSignalSpy edits(&box, &SearchBox::edited);

    QTest::keyClicks(box.field(), QStringLiteral(" a"));
    // keyClicks types one character at a time, so two edits arrive, the last carrying the whole
    // text with its leading space kept.
    QCOMPARE(edits.count(), 2);
    QCOMPARE(edits.last().first().toString(), QStringLiteral(" a"));
    QVERIFY(clear->isVisible());

    QTest::mouseClick(clear, Qt::LeftButton);
    // Clearing reports an edit with the empty text, empties the box and hides the button.
    QCOMPARE(edits.last().first().toString(), QString());
    QCOMPARE(box.text(), QString());
    QVERIFY(!clear->isVisible());

    box.setText(QStringLiteral("from the owner"));
    // setText counts as one more edit and shows the button again.
    QCOMPARE(edits.count(), 3);
    QVERIFY(clear->isVisible());
}

void tst_Components::multiLinePasteTakesOnlyText_data()
{
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("after");
    // A clipboard whose owner did not answer shows no format at all, which Qt's own paste of a multi-line
    // field cannot take.
    const QStringList none;
    const QStringList text{QStringLiteral("text/plain")};
    const QStringList html{QStringLiteral("text/html")};
    for (const bool exact : {false, true}) {
        const char* editor = exact ? "exact" : "plain";
        // Each editor starts as "ab" with the cursor between the two letters: a clipboard with
        // nothing usable changes nothing, and so does html alone.
        QTest::addRow("%s, nothing on the clipboard", editor) << exact << none << QStringLiteral("ab");
        // Plain text inserts the CRLF between the letters; the plain editor's result is compared
        // with CRLF turned into a newline.
        QTest::addRow("%s, text", editor) << exact << text << QStringLiteral("a\r\nb");
        QTest::addRow("%s, html alone", editor) << exact << html << QStringLiteral("ab");
    }
}

void tst_Components::multiLinePasteTakesOnlyText()
{
    QFETCH(bool, exact);
    QFETCH(QStringList, formats);
    QFETCH(QString, after);
    auto* exactField = exact ? new ExactTextEdit : nullptr;
    // ExactTextEdit is used through its PlainTextEdit base: the unique_ptr owns it, and the raw
    // pointer keeps access to its exact-text calls.
    std::unique_ptr<PlainTextEdit> field(exactField ? exactField : new PlainTextEdit);
    if (exactField)
        exactField->setExactText(QStringLiteral("ab"));
    else
        field->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = field->textCursor();
    // Position 1 is between a and b, where the paste lands.
    cursor.setPosition(1);
    field->setTextCursor(cursor);
    auto* data = new QMimeData;
    if (formats.contains(QStringLiteral("text/plain")))
        data->setText(QStringLiteral("\r\n"));
    if (formats.contains(QStringLiteral("text/html")))
        data->setHtml(QStringLiteral("<b>x</b>"));
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
    // The formats read back must be exactly those set, so each row really tests its clipboard
    // state, including one offering no format at all.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), formats);

    // Ctrl+V through the keyboard, the path a user takes.
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    if (exactField)
        QCOMPARE(exactField->exactText(), after);
    else
        QCOMPARE(field->toPlainText(), QString(after).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void tst_Components::permissionPickerShowsDefaultWithoutWriting_data()
{
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QString>("shown");
    // An acting capability shows "Ask me" by default, a reading one "Free".
    QTest::newRow("acting capability") << true << "Ask me";
    QTest::newRow("reading capability") << false << "Free";
}

void tst_Components::permissionPickerShowsDefaultWithoutWriting()
{
    QFETCH(bool, acts);
    QFETCH(QString, shown);
    const Capability cap = capability(acts);
    // What the owner shows for a capability with nothing stored.
    PermissionPicker picker(cap, Permissions::defaultLevel(cap));
    QSignalSpy picks(&picker, &PermissionPicker::levelPicked);
    picker.resize(640, 60);
    picker.show();
    // The picker is painted once before its level is set again to the same value.
    picker.grab();
    picker.setLevel(Permissions::defaultLevel(cap));
    picker.repaint();
    // Neither building with the default nor setting it again emits levelPicked; only a user's new
    // choice does.
    QCOMPARE(picks.count(), 0);
    QCOMPARE(PermissionPicker::label(picker.level()), shown);
    QVERIFY(segmentButton(picker, picker.level())->isChecked());
}

void tst_Components::permissionPickerReportsOnlyNewChoices()
{
    const Capability cap = capability(true);
    PermissionPicker picker(cap, Permission::ask);
    picker.resize(640, 60);
    picker.show();
    QSignalSpy picks(&picker, &PermissionPicker::levelPicked);

    // Clicking the level already held reports nothing.
    QTest::mouseClick(segmentButton(picker, Permission::ask), Qt::LeftButton);
    QCOMPARE(picks.count(), 0);

    QTest::mouseClick(segmentButton(picker, Permission::off), Qt::LeftButton);
    QCOMPARE(picks.count(), 1);
    QCOMPARE(picks.last().first().value<Permission>(), Permission::off);

    QTest::mouseClick(segmentButton(picker, Permission::free), Qt::LeftButton);
    QTest::mouseClick(segmentButton(picker, Permission::ask), Qt::LeftButton);
    // Off, then free, then ask: three new choices, three picks in all, and the last is ask.
    QCOMPARE(picks.count(), 3);
    QCOMPARE(picks.last().first().value<Permission>(), Permission::ask);
    QCOMPARE(picker.level(), Permission::ask);

    // A long explanation wraps; the control keeps its width at the right end.
    QWidget* control = segmentButton(picker, Permission::off)->parentWidget();
    QCOMPARE(control->width(), 260);
    // The control is 260 wide and flush right: right() is inclusive, 639 for a picker 640 wide.
    QCOMPARE(control->geometry().right(), picker.width() - 1);
}

void tst_Components::everyControlHasAnAccessibleName()
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new PrimaryButton(QStringLiteral("Download the model")));
    layout->addWidget(
        new GhostButton(QStringLiteral("Use a model file…"), QStringLiteral("folder"), Theme::text()));
    layout->addWidget(
        new ToolButton(QStringLiteral("gearshape"), QStringLiteral("Settings and permissions"), false));
    layout->addWidget(new ToolButton(QStringLiteral("chevron.left"), QString(), false));
    layout->addWidget(
        new SymbolButton(QStringLiteral("plus"), 12, Theme::muted(), QStringLiteral("New room")));
    layout->addWidget(new SideItem(QStringLiteral("All mail"), QStringLiteral("tray"), 3, true));
    auto* search = new SearchBox(QStringLiteral("Search mail"));
    search->setText(QStringLiteral("x"));
    layout->addWidget(search);
    layout->addWidget(new PermissionPicker(capability(true), Permission::ask));
    panel.show();

    const auto controls = panel.findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* control : controls) {
        // Only buttons and line edits count as controls; labels and containers are skipped.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control))
            continue;
        ++checked;
        QVERIFY2(!accessibleName(control).isEmpty(), control->metaObject()->className());
    }
    // A lower bound on controls found, so the check cannot pass with too few of them.
    QVERIFY(checked >= 11);
}

namespace {

// The strongest contrast between any drawn pixel of `area` and the card behind it.
double strongestContrast(const QImage& image, const QRect& area, const QColor& behind)
{
    // Starts at 1, the ratio of a colour with itself, so an area with nothing drawn on the card
    // scores 1 and fails the 3:1 check.
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = qMax(strongest, Theme::contrast(image.pixelColor(x, y), behind));
    return strongest;
}

} // namespace

// Non-text contrast, read from what is drawn: an unchecked box, the selected segment and a switch in
// either state each reach 3:1 against the card they sit on.
void tst_Components::controlsStandOutFromTheirCard_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("unchecked box") << "box";
    QTest::newRow("selected segment") << "segment";
    QTest::newRow("switch off") << "switch off";
    QTest::newRow("switch on") << "switch on";
}

void tst_Components::controlsStandOutFromTheirCard()
{
    QFETCH(QString, control);
    Card card;
    auto* box = new QCheckBox(QStringLiteral("I agree"));
    auto* picker = new PermissionPicker(capability(true), Permission::ask);
    card.contentLayout()->addWidget(box);
    card.contentLayout()->addWidget(picker);
    auto* toggle = new Switch;
    // The switch's state comes from the row; the box and picker are in every row.
    toggle->setChecked(control == u"switch on");
    card.contentLayout()->addWidget(toggle);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const QImage image = card.grab().toImage();
    // x 4 at mid-height lies in the card's padding, outside every control, so it reads the card's
    // fill, which the next line checks is panelAlt.
    const QColor behind = image.pixelColor(4, card.height() / 2);
    QCOMPARE(behind.rgb(), Theme::panelAlt().rgb());

    QRect area;
    if (control == u"box") {
        QStyleOptionButton option;
        option.initFrom(box);
        // The check box's indicator, in the box's own coordinates, then moved into the card's.
        area = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        area.translate(box->mapTo(&card, QPoint()));
    } else if (control.startsWith(u"switch")) {
        // The whole switch, so either its track or its knob may supply the contrast.
        area = QRect(toggle->mapTo(&card, QPoint()), toggle->size());
    } else {
        QAbstractButton* selected = segmentButton(*picker, Permission::ask);
        QVERIFY(selected->isChecked());
        // The fill beside the label, inside the border.
        area = QRect(selected->mapTo(&card, QPoint(3, 3)), QSize(3, selected->height() - 6));
    }
    // The strongest pixel decides, so one drawn edge reaching 3:1 is enough.
    QVERIFY2(strongestContrast(image, area, behind) >= 3.0, qPrintable(control));
}

// Text in every tone reads at 4.5:1 over every pane fill, the level for body text; the faint token itself
// stays for icons and disabled controls.
void tst_Components::textTonesReadOverEveryPane()
{
    // Three pane fills by seven tones, plus the placeholder colour over each fill.
    for (const QColor& fill : {Theme::bg(), Theme::panel(), Theme::panelAlt()}) {
        for (const Theme::Tone tone :
             {Theme::Tone::text, Theme::Tone::muted, Theme::Tone::faint, Theme::Tone::accent,
              Theme::Tone::good, Theme::Tone::warn, Theme::Tone::bad}) {
            QLabel label(QStringLiteral("Step 2 of 7"));
            Theme::setTone(&label, tone);
            // ensurePolished makes the label take its style before its palette is read.
            label.ensurePolished();
            const QColor shown = label.palette().color(QPalette::WindowText);
            // The tone is composed over the fill before the ratio is taken; the message prints the
            // tone with its alpha.
            QVERIFY2(Theme::contrast(Theme::composed(shown, fill), fill) >= 4.5,
                     qPrintable(QStringLiteral("%1 over %2").arg(shown.name(QColor::HexArgb), fill.name())));
        }
        const QColor placeholder = Theme::palette().color(QPalette::PlaceholderText);
        QVERIFY2(Theme::contrast(Theme::composed(placeholder, fill), fill) >= 4.5, qPrintable(fill.name()));
    }
}

namespace {

// Drawings are read four times finer than the screen's pixels, so the glyphs' stems have whole pixels
// of the text's own colour.
constexpr int fine = 4;

QImage fineImage(QSize size, const QColor& under)
{
    // At a device pixel ratio of 4, each logical pixel of a widget rendered here covers 4 by 4
    // image pixels.
    QImage image(size * fine, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(fine);
    // Filled with the pane colour first, so anything the widget leaves unpainted shows that pane.
    image.fill(under);
    return image;
}

// The widget drawn on `under`, the fill of the pane it lies on.
QImage drawnOn(QWidget& widget, const QColor& under)
{
    QImage image = fineImage(widget.size(), under);
    // DrawChildren without DrawWindowBackground: the widget's own background is skipped, so
    // unpainted pixels keep the pane fill.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One cell of a themed table, selected, drawn on the main pane.
QImage selectedCell(const QVariant& tagColor, const QColor& textColor, const QString& text)
{
    // The role the delegate reads a tag colour from; the same role is passed to its constructor.
    constexpr int tagRole = Qt::UserRole + 1;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    // A null QVariant leaves the cell without a tag.
    model.setData(model.index(0, 0), tagColor, tagRole);
    model.setData(model.index(0, 0), textColor, Qt::ForegroundRole);
    model.setData(model.index(0, 0), Theme::font(12), Qt::FontRole);
    TableRowDelegate delegate(tagRole);
    // 140 by 32 logical pixels on the main pane's fill, 560 by 128 in the image.
    QImage image = fineImage(QSize(140, 32), Theme::bg());
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 140, 32);
    // Selected and enabled, so the delegate paints its selection fill under the text.
    option.state = QStyle::State_Selected | QStyle::State_Enabled;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// The box, in fine pixels, of every pixel where two drawings differ.
QRect changedBox(const QImage& a, const QImage& b)
{
    QRect box;
    // Expects two images of the same size; an empty box means they are identical.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The boxes of the lines that differ: runs of pixel rows holding a difference, each as wide as its
// differences. A table's rows are lines of their own, so the space between them is no text.
QList<QRect> changedLines(const QImage& a, const QImage& b)
{
    // For example, differences on rows 10 to 20 and 30 to 35 give two boxes, since one row without
    // a difference is enough to split them.
    QList<QRect> lines;
    QRect line;
    for (int y = 0; y < a.height(); ++y) {
        QRect row;
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                row |= QRect(x, y, 1, 1);
        // A row with a difference extends the current line.
        if (!row.isEmpty()) {
            line |= row;
        } else if (!line.isEmpty()) {
            // The first row without one closes it.
            lines.append(line);
            line = QRect();
        }
    }
    // Closes a line that reaches the last row.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// The contrast of a text with the fill behind it, read from an area holding only the two: its lightest
// pixel is the text's colour (the theme is dark), its darkest the fill.
double readingContrast(const QImage& image, const QRect& area)
{
    // Starts from the opposite extremes, so the first pixel replaces both.
    QColor lightest = Qt::black;
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightnessF() > lightest.lightnessF())
                lightest = pixel;
            if (pixel.lightnessF() < darkest.lightnessF())
                darkest = pixel;
        }
    }
    // Assumes the area holds only the text's colour and its fill; any third colour there would
    // skew the ratio.
    return Theme::contrast(lightest, darkest);
}

} // namespace

// Small texts on the lighter fills of a selection, a raised day or a tag's capsule read at 4.5:1, WCAG's
// level for body text; each is read from what is drawn, on the fill of the pane it lies on.
void tst_Components::textOnLighterFillsReads_data()
{
    QTest::addColumn<QString>("text");
    for (const char* row : {"count of a selected side item", "more events of the selected day",
                            "event chip of the selected day", "faint cell of a selected row",
                            "muted tag of a selected row", "overdue tag of a selected row",
                            "accent tag of a selected row", "draft tag of a selected campaign"})
        QTest::newRow(row) << QString::fromLatin1(row);
}

void tst_Components::textOnLighterFillsReads()
{
    QFETCH(QString, text);
    // An area holding the text and the fill right behind it, in fine pixels, and the image it is read from.
    QImage image;
    QRect area;
    if (text.startsWith(u"count")) {
        // Two items alike except for the count: their difference frames the count's text and its
        // own fill.
        SideItem counted(QStringLiteral("All"), QStringLiteral("tray"), 162, true);
        SideItem bare(QStringLiteral("All"), QStringLiteral("tray"), std::nullopt, true);
        for (SideItem* item : {&counted, &bare})
            item->resize(220, item->sizeHint().height());
        image = drawnOn(counted, Theme::panel());
        area = changedBox(image, drawnOn(bare, Theme::panel()));
    } else if (text.contains(u"day")) {
        DayCell day;
        day.resize(120, 100);
        const QDate date(2026, 3, 12);
        const QStringList three = {QStringLiteral("Mmmm"), QStringLiteral("Review"), QStringLiteral("Call")};
        const QStringList shown = text.startsWith(u"more") ? three.mid(0, 2) : QStringList();
        // All three titles first, then the first two for the "more" row or none for the chip row;
        // the difference locates the text under test.
        day.setDay(date, three, false, true);
        image = drawnOn(day, Theme::panel());
        day.setDay(date, shown, false, true);
        area = changedBox(image, drawnOn(day, Theme::panel()));
        // Inside the chips' capsules, away from their rounded ends.
        if (text.startsWith(u"event"))
            area = QRect(area.left() + 4 * fine, area.top() + fine, 8 * fine, 8 * fine);
    } else if (text.startsWith(u"faint")) {
        // The same selected cell with and without its text: the difference is the faint text on
        // the selection fill.
        image = selectedCell(QVariant(), Theme::faintText(), QStringLiteral("not revealed"));
        area = changedBox(image, selectedCell(QVariant(), Theme::faintText(), QString()));
    } else if (text.endsWith(u"row")) {
        // The muted, overdue and accent rows each give the tag its tone; the campaign row falls to
        // the last branch.
        const QColor tone = text.startsWith(u"muted")     ? Theme::muted()
                            : text.startsWith(u"overdue") ? Theme::bad()
                                                          : Theme::accent();
        // Against a cell with neither tag nor text, the difference is the capsule and its text.
        image = selectedCell(tone, Theme::text(), QStringLiteral("past"));
        // Inside the capsule, away from its rounded ends.
        const QRect capsule = changedBox(image, selectedCell(QVariant(), Theme::text(), QString()));
        // Half the capsule's height in from each end skips the round caps, and one fine pixel off
        // top and bottom skips the edge, leaving only text on flat fill. For example, a capsule 48
        // fine pixels high loses 24 at each end.
        area = capsule.adjusted(capsule.height() / 2, fine, -capsule.height() / 2, -fine);
    } else {
        CampaignRow row;
        // The second argument true draws the row as selected, so its status tag sits on the
        // selection fill.
        row.fill(Campaign{.name = QStringLiteral("Spring launch")}, true);
        row.resize(220, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        image = drawnOn(row, Theme::panel());
        const Tag* tag = row.findChild<Tag*>(QStringLiteral("statusTag"));
        QVERIFY(tag);
        // The tag's geometry is in logical pixels; multiplying by fine gives its box in the image.
        const QRect capsule(tag->geometry().topLeft() * fine, tag->size() * fine);
        area = capsule.adjusted(capsule.height() / 2, fine, -capsule.height() / 2, -fine);
    }
    // An empty area means nothing differed, which fails the setup rather than passing it.
    QVERIFY(!area.isEmpty());
    const double ratio = readingContrast(image, area);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

namespace {

// Texts with what a ring laid over them would hide first: the tails of commas and descenders, accents,
// the dots of Arabic letters.
const QString sample = QStringLiteral("1,234,567,890.12 gjy ÅÉ بيت");

// A control that takes the focus, in a window, with a way to show its text or none.
struct Focusable {
    // Owns the test window and, through it, every widget placed in it.
    std::unique_ptr<QWidget> window;
    // What takes the focus, and what the ring is drawn on (the control, or the box around it).
    QWidget* control = nullptr;
    QWidget* drawn = nullptr;
    // Holds the focus before the control takes it.
    QLineEdit* elsewhere = nullptr;
    // true shows the control's text and false removes it while keeping the rest; kinds without
    // text swap a symbol, a fit, a state or a date instead.
    std::function<void(bool)> showText;
};

template <class Control> Control* placed(Focusable& made, Control* control, QWidget* drawn = nullptr)
{
    // Each call replaces the window, so one Focusable holds only the last control placed.
    made.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(made.window.get());
    layout->setContentsMargins(12, 12, 12, 12);
    // Laid out first, ahead of the control, to hold the focus before the control takes it.
    made.elsewhere = new QLineEdit;
    layout->addWidget(made.elsewhere);
    // When a wrapper is given, the wrapper goes into the layout and carries the control inside it.
    layout->addWidget(drawn ? drawn : control);
    made.control = control;
    made.drawn = drawn ? drawn : control;
    return control;
}

// A field shows its text read-only, so no text cursor is drawn into it.
template <class Field> void readOnly(Field* field)
{
    field->setReadOnly(true);
}

Focusable focusable(const QString& kind)
{
    Focusable made;
    // Gives the sample, or a kind's own text when one is passed, or nothing.
    const auto text = [](bool shown, const QString& text = sample) { return shown ? text : QString(); };
    if (kind == u"framed field") {
        auto* field = placed(made, new QLineEdit);
        readOnly(field);
        made.showText = [field, text](bool shown) { field->setText(text(shown)); };
    } else if (kind.startsWith(u"plain")) {
        auto* row = new InvoiceLineRow(QUuid::createUuid());
        // The line item gives all three fields text: a long description, a quantity and a large
        // price with decimals.
        row->show(LineItem{.desc = sample, .qty = 1000, .unitPrice = 1234567890.12}, QStringLiteral("USD"));
        QLineEdit* field = kind.contains(u"quantity") ? static_cast<QLineEdit*>(row->qtyField())
                           : kind.contains(u"price")
                               ? static_cast<QLineEdit*>(row->priceField())
                               : row->findChild<QLineEdit*>(QStringLiteral("descField"));
        placed(made, field, row);
        // The row is what gets placed, but the picture read is the field's own.
        made.drawn = field;
        readOnly(field);
        // The field's formatted text is captured once, so showText(true) restores exactly what the
        // row displayed.
        const QString shown = field->text();
        made.showText = [field, shown](bool on) { field->setText(on ? shown : QString()); };
    } else if (kind == u"quick entry") {
        auto* entry = new QuickEntry;
        placed(made, entry->findChild<QLineEdit*>(), entry);
        readOnly(entry->findChild<QLineEdit*>());
        made.showText = [entry, text](bool shown) { entry->setText(text(shown)); };
    } else if (kind == u"search box") {
        auto* box = new SearchBox(QString());
        placed(made, box->findChild<QLineEdit*>(), box);
        readOnly(box->findChild<QLineEdit*>());
        made.showText = [box, text](bool shown) { box->setText(text(shown)); };
    } else if (kind == u"text editor") {
        auto* editor = placed(made, new PlainTextEdit);
        readOnly(editor);
        made.showText = [editor, text](bool shown) {
            editor->setPlainText(text(shown, sample + u'\n' + sample));
        };
    } else if (kind == u"pop-up menu") {
        auto* menu = placed(made, new ElidingComboBox);
        menu->addItem(sample);
        made.showText = [menu, text](bool shown) { menu->setItemText(0, text(shown)); };
    } else if (kind == u"date field") {
        auto* date = placed(made, new TypedDateTimeEdit(true));
        date->setDisplayFormat(QStringLiteral("M/d/yyyy h:mm AP"));
        date->setReadOnly(true);
        made.showText = [date](bool shown) {
            // Two date-times whose texts differ almost everywhere, so the difference covers the
            // whole displayed text; a date field cannot show nothing.
            date->setDateTime(shown ? QDateTime(QDate(2088, 12, 28), QTime(20, 58))
                                    : QDateTime(QDate(2000, 1, 1), QTime(1, 11)));
        };
    } else if (kind == u"check box") {
        auto* box = placed(made, new QCheckBox);
        made.showText = [box, text](bool shown) { box->setText(text(shown)); };
    } else if (kind == u"primary button") {
        auto* button = placed(made, new PrimaryButton(sample));
        made.showText = [button, text](bool shown) { button->setText(text(shown)); };
    } else if (kind == u"ghost button") {
        auto* button = placed(made, new GhostButton(sample, QStringLiteral("plus"), Theme::text()));
        made.showText = [button, text](bool shown) { button->setText(text(shown)); };
    } else if (kind == u"text button") {
        auto* button =
            placed(made, new TextButton(QStringLiteral("Add gjy"), Theme::font(11.5), Theme::accent()));
        made.showText = [button, text](bool shown) {
            button->setText(text(shown, QStringLiteral("Add gjy")));
        };
    } else if (kind == u"symbol button") {
        auto* button =
            placed(made, new SymbolButton(QStringLiteral("plus"), 12, Theme::muted(), QStringLiteral("New")));
        made.showText = [button](bool shown) {
            // A symbol button has no text; drawing its symbol transparent stands for taking the
            // text away.
            button->setColor(shown ? Theme::muted() : QColor(Qt::transparent));
        };
    } else if (kind == u"tool button") {
        auto* button =
            placed(made, new ToolButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), false));
        made.showText = [button](bool shown) {
            button->setSymbol(shown ? QStringLiteral("gearshape") : QString());
        };
    } else if (kind == u"module tab") {
        auto* tab = placed(made, new ModuleTab(Module::invoicing));
        made.showText = [tab](bool shown) {
            // The whole fit shows the title and the symbol fit drops it.
            tab->setFit(shown ? ModuleTab::Fit::whole : ModuleTab::Fit::symbol);
        };
    } else if (kind == u"status pill") {
        auto* pill = placed(made, new StatusPill);
        // Online and offline show different text in the pill.
        made.showText = [pill](bool shown) { pill->setOnline(shown); };
    } else if (kind == u"budget card") {
        auto* card = placed(made, new EnvelopeCard);
        card->setFixedWidth(260);
        made.showText = [card, text](bool shown) {
            // Name and second text both go empty when hidden; the other fields stay fixed.
            card->setLook({QUuid(), text(shown, QStringLiteral("Software gjy")), text(shown), 0.5, false});
        };
    } else if (kind == u"side item") {
        auto* item = placed(made, new SideItem(sample, QStringLiteral("tray"), 12, false));
        made.showText = [item, text](bool shown) { item->setTitle(text(shown)); };
    } else if (kind == u"segment") {
        auto* picker = new SegmentedControl({QStringLiteral("Off"), QStringLiteral("Ask gjy")});
        // The last segment button, whose text is the one switched.
        auto* segment = picker->findChildren<QAbstractButton*>().last();
        placed(made, segment, picker);
        made.drawn = segment;
        made.showText = [segment, text](bool shown) {
            segment->setText(text(shown, QStringLiteral("Ask gjy")));
        };
    } else if (kind == u"day cell") {
        auto* day = placed(made, new DayCell);
        day->setFixedSize(120, 96);
        made.showText = [day](bool shown) {
            // Three samples fill the cell with events, and an empty list leaves only the day.
            day->setDay(QDate(2026, 3, 12), shown ? QStringList{sample, sample, sample} : QStringList(),
                        false, false);
        };
    } else if (kind == u"side list row") {
        auto* row = placed(made, new RecordRow(Theme::font(11), false));
        made.showText = [row, text](bool shown) { row->setRecord(QUuid(), text(shown), text(shown), false); };
    } else if (kind == u"event row") {
        auto* row = placed(made, new EventRow(EventRow::Look::day));
        made.showText = [row, text](bool shown) {
            row->setEvent(CalEvent{.title = text(shown), .location = text(shown)}, false);
        };
    } else if (kind == u"campaign row") {
        auto* row = placed(made, new CampaignRow);
        made.showText = [row, text](bool shown) { row->fill(Campaign{.name = text(shown)}, false); };
    } else if (kind == u"choice chip") {
        auto* chip = placed(made, new ChoiceChip(QStringLiteral("Thu gjy"), ChoiceChip::Shape::capsule));
        made.showText = [chip, text](bool shown) {
            chip->setText(text(shown, QStringLiteral("Thu gjy")));
            // The chip keeps its drawing until its look changes.
            chip->setOn(!chip->isOn());
            chip->setOn(!chip->isOn());
        };
    } else if (kind == u"table") {
        auto* model = new QStandardItemModel(2, 2);
        model->setHorizontalHeaderLabels({QStringLiteral("Client"), QStringLiteral("Total")});
        // The 2 by 2 model, with every cell switched between the sample and nothing by showText.
        auto* table = placed(made, recordTable(model, Qt::UserRole + 1, QStringLiteral("Rows"), true));
        // Parented to the table, the model is deleted with the window.
        model->setParent(table);
        made.showText = [model, text](bool shown) {
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column)
                    model->setData(model->index(row, column), text(shown));
        };
    }
    return made;
}

} // namespace

// The ring that shows the keyboard's focus never lies over a control's text: every kind of control,
// focused and not, draws the same pixels where its text is.
void tst_Components::focusRingCoversNoText_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"framed field",
                             "plain description of an invoice line",
                             "plain quantity of an invoice line",
                             "plain price of an invoice line",
                             "quick entry",
                             "search box",
                             "text editor",
                             "pop-up menu",
                             "date field",
                             "check box",
                             "primary button",
                             "ghost button",
                             "text button",
                             "symbol button",
                             "tool button",
                             "module tab",
                             "status pill",
                             "budget card",
                             "side item",
                             "segment",
                             "day cell",
                             "side list row",
                             "event row",
                             "campaign row",
                             "choice chip",
                             "table"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_Components::focusRingCoversNoText()
{
    QFETCH(QString, kind);
    // An unknown kind leaves control null, which the next check catches.
    Focusable made = focusable(kind);
    QVERIFY(made.control);
    // The text is shown before the window appears, so its first layout includes it.
    made.showText(true);
    made.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(made.window.get()));
    // The window must be active for focus to move within it.
    QApplication::setActiveWindow(made.window.get());
    QVERIFY(QTest::qWaitForWindowActive(made.window.get()));
    // The focus starts in the other field, so the first grab shows the control without a ring.
    made.elsewhere->setFocus();
    QTRY_VERIFY(made.elsewhere->hasFocus());
    // The boxes of the text's lines: where the control draws differently without it, at the size it has
    // with it.
    made.drawn->setFixedSize(made.drawn->size());
    // This grab serves twice: as the picture with text and as the unfocused reference for the
    // focused grab.
    const QImage unfocused = made.drawn->grab().toImage();
    made.showText(false);
    // Rows where removing the text changes the picture are the text's lines; a two-line editor,
    // for example, gives two boxes.
    const QList<QRect> lines = changedLines(unfocused, made.drawn->grab().toImage());
    // The text goes back, so the focused grab shows it as the reference does.
    made.showText(true);
    // If removing the text changed nothing, there would be no text to check.
    QVERIFY(!lines.isEmpty());

    made.control->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(made.control->hasFocus());
    // A spin box selects a section when focused; deselecting keeps the selection highlight from
    // counting as ring over the text.
    if (auto* date = qobject_cast<QAbstractSpinBox*>(made.control))
        date->findChild<QLineEdit*>()->deselect();
    // Lets the focus change repaint before the grab.
    QCoreApplication::processEvents();
    const QImage focused = made.drawn->grab().toImage();
    // A focused picture identical to the unfocused one means no ring was drawn, which fails
    // instead of passing trivially.
    QVERIFY2(focused != unfocused, "no ring drawn");
    for (const QRect& box : lines) {
        // Within each text line's box, any pixel the focus changed counts as ring over text; the
        // copies start at the box's corner, so the message adds the box's offset back.
        const QRect covered = changedBox(focused.copy(box), unfocused.copy(box));
        QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("text box %1,%2 %3x%4; ring over %5,%6 %7x%8")
                                                   .arg(box.x())
                                                   .arg(box.y())
                                                   .arg(box.width())
                                                   .arg(box.height())
                                                   .arg(covered.x() + box.x())
                                                   .arg(covered.y() + box.y())
                                                   .arg(covered.width())
                                                   .arg(covered.height())));
    }
}

// QTEST_MAIN creates the application the widgets need and runs every test slot, each _data slot
// supplying its test's rows.
QTEST_MAIN(tst_Components)
#include "tst_components.moc"
