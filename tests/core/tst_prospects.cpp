/*
 * Checks two prospect rules that need no peer: Prospects::unknown, which keeps the found prospects
 * not already stored, and Prospects::mail, which splits a draft into subject and body with the
 * sender's name as a fallback. Each test calls these functions directly on values built here, so
 * no state passes between tests.
 */
#include "model/Prospects.h"

#include <QTest>

using namespace nomira;

namespace {

// Builds a prospect with only a name and company set; every other field keeps its default.
Prospect person(const QString& name, const QString& company)
{
    Prospect p;
    p.name = name;
    p.company = company;
    return p;
}

} // namespace

// The prospect rules that need no peer: which found people are new, and how a draft becomes an e-mail.
class TestProspects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unknownKeepsNewPeopleInOrder()
    {
        const std::vector<Prospect> stored{person("Ana Ruiz", "Casa"), person("Bo", "")};
        const std::vector<Prospect> found{person("Ana Ruiz", "Casa"), person("ana ruiz", "Casa"),
                                          person("Ana Rui", "zCasa"), person("Cy", "Sol"),
                                          person("Cy", "Sol"),        person("Bo ", "")};
        // Case and spaces count in the key ("ana ruiz" and "Bo " are new), both copies of a person
        // found twice are kept, and found order is preserved.
        QStringList kept;
        for (const Prospect& p : Prospects::unknown(found, stored))
            kept.append(p.name + u'|' + p.company);
        // The key is name and company run together without a separator: "Ana Rui" + "zCasa" is known.
        QCOMPARE(kept, (QStringList{"ana ruiz|Casa", "Cy|Sol", "Cy|Sol", "Bo |"}));
    }

    void mailFromDraft_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // The subject text is trimmed, and the blank line after it and the final line feed are
        // dropped from the body.
        QTest::newRow("subject line, blank line, body") << "Subject: Quick idea\n\nHi Ana,\nbest, Mira\n"
                                                        << "Quick idea"
                                                        << "Hi Ana,\nbest, Mira";
        QTest::newRow("capitals, no space, tabs trimmed") << "SUBJECT:\tHi there\t\nBody"
                                                          << "Hi there"
                                                          << "Body";
        QTest::newRow("empty subject") << "Subject:\nBody"
                                       << ""
                                       << "Body";
        // From here on, the draft is not split: the subject falls back to "Hello from " plus the
        // sender, and the whole draft is the body.
        QTest::newRow("space before the prefix") << " Subject: Hi\nBody"
                                                 << "Hello from Mira"
                                                 << " Subject: Hi\nBody";
        QTest::newRow("no line feed") << "Subject: Hi"
                                      << "Hello from Mira"
                                      << "Subject: Hi";
        QTest::newRow("carriage returns are not line feeds") << "Subject: Hi\r\n\r\nBody\r\n"
                                                             << "Hello from Mira"
                                                             << "Subject: Hi\r\n\r\nBody\r\n";
        QTest::newRow("subject line later is body") << "Hi\nSubject: x"
                                                    << "Hello from Mira"
                                                    << "Hi\nSubject: x";
    }

    void mailFromDraft()
    {
        QFETCH(QString, draft);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QCOMPARE(Prospects::mail(draft, QStringLiteral("Mira")), (Prospects::Mail{subject, body}));
        // Runs for every row: with an empty sender the fallback subject keeps its trailing space.
        QCOMPARE(Prospects::mail(QStringLiteral("x"), QString()).subject, QStringLiteral("Hello from "));
    }
};

QTEST_GUILESS_MAIN(TestProspects)
#include "tst_prospects.moc"
