// A label that keeps its laid-out lines must draw every pixel as QLabel does, in every placement, and
// follow a new text, font or width; a field keeping its placeholder's lines must draw as QLineEdit does.
#include "theme/ShapedHintEdit.h"
#include "theme/ShapedLabel.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace nomira;

namespace {

struct Look {
    QString text;
    QFont font;
    Qt::Alignment alignment;
    bool wrap;
    QSize size;
    Theme::Tone tone;
};

template <class Label> QImage drawn(const Look& look)
{
    Label label;
    label.setTextFormat(Qt::PlainText);
    label.setText(look.text);
    label.setFont(look.font);
    label.setAlignment(look.alignment);
    label.setWordWrap(look.wrap);
    Theme::setTone(&label, look.tone);
    label.setFixedSize(look.size);
    return label.grab().toImage();
}

struct Field {
    QString placeholder;
    QFont font;
    Qt::Alignment alignment;
    QSize size;
    bool surface;
};

template <class Edit> QImage drawn(const Field& field)
{
    Edit edit;
    edit.setPlaceholderText(field.placeholder);
    edit.setFont(field.font);
    edit.setAlignment(field.alignment);
    if (field.surface) {
        edit.setFrame(false);
        Theme::setSurface(&edit, {QColor(), QColor(), 6, 7, 5});
    }
    edit.setFixedSize(field.size);
    return edit.grab().toImage();
}

} // namespace

class tst_ShapedLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void drawsAsQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QSize>("size");

        const QString summary = QStringLiteral("The supplier confirms the delivery for Thursday and asks "
                                               "whether the second pallet can wait until the week after.");
        const auto left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("one line") << QStringLiteral("INV-2024-0117") << Theme::monoFont(12) << left << false
                                  << QSize(140, 20);
        QTest::newRow("medium, odd height")
            << QStringLiteral("Quarterly review") << Theme::font(12.5, QFont::Medium) << left << false
            << QSize(200, 23);
        QTest::newRow("wider than the label") << QStringLiteral("A subject far longer than its label is wide")
                                              << Theme::font(13) << left << false << QSize(90, 18);
        QTest::newRow("greeting") << QStringLiteral("Good morning, Zoë") << Theme::font(28, QFont::Bold)
                                  << left << false << QSize(420, 40);
        QTest::newRow("right") << QStringLiteral("1 234,50 €") << Theme::font(12, QFont::DemiBold)
                               << int(Qt::AlignRight | Qt::AlignVCenter) << false << QSize(120, 20);
        QTest::newRow("centred at the top")
            << QStringLiteral("No events.") << Theme::font(12.5) << int(Qt::AlignHCenter | Qt::AlignTop)
            << false << QSize(150, 30);
        QTest::newRow("bottom") << QStringLiteral("Nothing urgent.") << Theme::font(12)
                                << int(Qt::AlignLeft | Qt::AlignBottom) << false << QSize(150, 30);
        QTest::newRow("line feed and tab, drawn by QLabel")
            << QStringLiteral("first\tline\nsecond line") << Theme::font(12) << left << false
            << QSize(160, 40);
        QTest::newRow("wrapped, all lines") << summary << Theme::font(12) << left << true << QSize(300, 80);
        QTest::newRow("wrapped, cut to two lines")
            << summary << Theme::font(12) << left << true << QSize(260, 30);
        QTest::newRow("wrapped, centred")
            << summary << Theme::font(12) << int(Qt::AlignCenter) << true << QSize(220, 120);
    }

    void drawsAsQLabel()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        QFETCH(QSize, size);
        const Look look{text, font, Qt::Alignment(alignment), wrap, size, Theme::Tone::muted};
        QCOMPARE(drawn<ShapedLabel>(look), drawn<QLabel>(look));
    }

    void hintDrawsAsQLineEdit_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("surface");

        const QString goal = QStringLiteral("Who do you want to reach, and why? e.g. \"Owners of boutique "
                                            "hotels in Portugal, to offer my photography\"");
        const auto left = int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("long, cut with an ellipsis")
            << goal << Theme::font(12.5) << left << QSize(300, 30) << true;
        QTest::newRow("long, all of it") << goal << Theme::font(12.5) << left << QSize(900, 30) << true;
        QTest::newRow("framed") << QStringLiteral("Search mail") << Theme::font(13) << left << QSize(200, 28)
                                << false;
        QTest::newRow("centred") << QStringLiteral("Amount") << Theme::font(12) << int(Qt::AlignCenter)
                                 << QSize(120, 26) << false;
        QTest::newRow("top, right") << QStringLiteral("0,00") << Theme::monoFont(12)
                                    << int(Qt::AlignRight | Qt::AlignTop) << QSize(120, 34) << true;
        QTest::newRow("bottom") << QStringLiteral("Subject") << Theme::font(12, QFont::Medium)
                                << int(Qt::AlignLeft | Qt::AlignBottom) << QSize(160, 34) << true;
    }

    void hintDrawsAsQLineEdit()
    {
        QFETCH(QString, placeholder);
        QFETCH(QFont, font);
        QFETCH(int, alignment);
        QFETCH(QSize, size);
        QFETCH(bool, surface);
        const Field field{placeholder, font, Qt::Alignment(alignment), size, surface};
        QCOMPARE(drawn<ShapedHintEdit>(field), drawn<QLineEdit>(field));
    }

    // A field draws its new placeholder, its width's cut and, once typed in, its text.
    void hintFollowsChanges()
    {
        ShapedHintEdit edit;
        QLineEdit plain;
        for (QLineEdit* field : {static_cast<QLineEdit*>(&edit), &plain}) {
            field->setFixedSize(160, 28);
            field->setPlaceholderText(QStringLiteral("Describe who you want to reach"));
        }
        QCOMPARE(edit.grab().toImage(), plain.grab().toImage());
        for (QLineEdit* field : {static_cast<QLineEdit*>(&edit), &plain})
            field->setFixedSize(90, 28);
        QCOMPARE(edit.grab().toImage(), plain.grab().toImage());
        for (QLineEdit* field : {static_cast<QLineEdit*>(&edit), &plain})
            field->setPlaceholderText(QStringLiteral("Goal"));
        QCOMPARE(edit.grab().toImage(), plain.grab().toImage());
        for (QLineEdit* field : {static_cast<QLineEdit*>(&edit), &plain})
            field->setText(QStringLiteral("Hotel owners"));
        QCOMPARE(edit.grab().toImage(), plain.grab().toImage());
    }

    // The kept lines are laid out again when what they show changes.
    void followsChanges()
    {
        ShapedLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setFixedSize(200, 24);
        Theme::setTone(&label, Theme::Tone::text);
        label.setText(QStringLiteral("Draft"));
        label.grab();

        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setFixedSize(200, 24);
        Theme::setTone(&plain, Theme::Tone::text);

        label.setText(QStringLiteral("Sent to the client"));
        plain.setText(label.text());
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());

        label.setFont(Theme::font(15, QFont::DemiBold));
        plain.setFont(label.font());
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());

        label.setFixedSize(60, 24);
        label.setWordWrap(true);
        plain.setFixedSize(60, 24);
        plain.setWordWrap(true);
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());

        label.setEnabled(false);
        plain.setEnabled(false);
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());

        QPixmap picture(16, 16);
        picture.fill(Theme::accent());
        label.setPixmap(picture);
        plain.setPixmap(picture);
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());
    }
};

QTEST_MAIN(tst_ShapedLabel)
#include "tst_shaped_label.moc"
