// The invoice PDF over the cases that strain it: scripts that shape, join, mirror or stack, scripts
// the interface face lacks, figures of a quadrillion and more, and hundreds of lines. Written as PDF
// files; scripts/screenshot turns their pages into pictures.
#include "Screens.h"

#include "modules/invoices/InvoicePDF.h"

#include <QDir>
#include <QFile>

namespace nomira {

namespace {

// A moment at 10:00 local time on the given month and day of a fixed year, so every PDF prints the
// same dates on every run.
Date on(int month, int day)
{
    return Date::fromDateTime(QDateTime(QDate(2026, month, day), QTime(10, 0), Qt::LocalTime));
}

// All cases share the invoice number, client email, issue and due dates, sent status and an 11%
// tax rate. Only the client name, the lines and the notes differ between the PDFs.
Invoice invoice(const QString& client, std::vector<LineItem> items, const QString& notes = {})
{
    return Invoice{.number = QStringLiteral("INV-0042"),
                   .clientName = client,
                   .clientEmail = QStringLiteral("client@example.com"),
                   .items = std::move(items),
                   .issued = on(3, 2),
                   .due = on(4, 1),
                   .status = InvoiceStatus::sent,
                   .taxRate = 11,
                   .notes = notes};
}

LineItem line(const QString& desc, double qty, double price)
{
    return LineItem{.desc = desc, .qty = qty, .unitPrice = price};
}

// Only the user name and the currency change per case, so each PDF formats its amounts in a
// different currency, such as USD, IDR, AED, JPY or INR.
Profile profile(const QString& userName, const QString& currency)
{
    Profile p;
    p.userName = userName;
    p.currency = currency;
    p.mail.email = QStringLiteral("mira@studio-nomad.example");
    return p;
}

// One PDF to write. The name becomes part of the file name, and the invoice and profile go to
// InvoicePDF::render.
struct Case {
    const char* name;
    Invoice invoice;
    Profile profile;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    // Latin baseline: hyphens, brackets, an ASCII arrow, a fractional price and a line break
    // inside the notes.
    all.push_back(
        {"latin",
         invoice(QStringLiteral("Fernway Coffee Roasters"),
                 {line(QStringLiteral("Brand identity workshop (two days, on site)"), 2, 1450),
                  line(QStringLiteral("Packaging system: 12-34 bags, ACME-CORP [A] a->b"), 1, 3200.5)},
                 QStringLiteral("Payable by bank transfer within 30 days.\nBank: 12-34")),
         profile(QStringLiteral("Mira Stone"), QStringLiteral("USD"))});
    // Wide figures: 1000 × 1e15 makes a line total of 1e18, next to a fractional price near a
    // billion and a very long client name.
    all.push_back(
        {"wide-amounts",
         invoice(QStringLiteral("Maria Alexandra Carvalho de Vasconcelos, Casa do Rio Boutique Hotel "
                                "& Wine Estate"),
                 {line(QStringLiteral("Licence for all forty-two shops"), 1000, 1e15),
                  line(QStringLiteral("Support"), 1, 987'654'321.5)}),
         profile(QStringLiteral("Mira Stone"), QStringLiteral("IDR"))});
    // Right-to-left: Arabic and Hebrew descriptions mixed with digits, parentheses and brackets,
    // one line mixing Latin and Arabic, and an Arabic user name.
    all.push_back({"right-to-left",
                   invoice(QStringLiteral("شركة الأمل للتجارة والمقاولات العامة"),
                           {line(QStringLiteral("تصميم الهوية البصرية، المرحلة 2 (3 نسخ)"), 3, 1500),
                            line(QStringLiteral("ייעוץ מיתוג (שלב 2) לפי הצעה [7]"), 1, 900),
                            line(QStringLiteral("Print run 2 (3 copies) for مؤسسة الأمل"), 1, 250)},
                           QStringLiteral("الدفع خلال 30 يومًا (تحويل بنكي).")),
                   profile(QStringLiteral("مؤسسة الأمل للتجارة"), QStringLiteral("AED"))});
    // One line each in Japanese, Chinese, Korean and Thai, notes that mix Japanese with Thai, and
    // a Japanese user name.
    all.push_back({"cjk-thai",
                   invoice(QStringLiteral("株式会社さくらデザイン事務所"),
                           {line(QStringLiteral("新しいパッケージデザインの見積もり（二案）"), 1, 250000),
                            line(QStringLiteral("品牌设计与包装 发票"), 2, 80000),
                            line(QStringLiteral("브랜드 디자인 컨설팅"), 1, 120000),
                            line(QStringLiteral("ออกแบบบรรจุภัณฑ์ใหม่ ที่นี่ 2 แบบ"), 3, 45000)},
                           QStringLiteral("お支払いは30日以内にお願いいたします。 ชำระภายใน 30 วัน")),
                   profile(QStringLiteral("山田 花子"), QStringLiteral("JPY"))});
    // Devanagari text and common emoji, plus a hieroglyph and a newer emoji, to show how the PDF
    // handles glyphs its fonts may not have.
    all.push_back({"devanagari-emoji-missing",
                   invoice(QStringLiteral("नमस्ते ट्रेडिंग कंपनी"),
                           {line(QStringLiteral("क्षत्रिय परामर्श"), 1, 15000),
                            line(QStringLiteral("Coffee for the workshop ☕ 🎉 ✔"), 12, 45),
                            line(QStringLiteral("Hieroglyph 𓀀 and a new emoji 🫠 no face has"), 1, 1)}),
                   profile(QStringLiteral("मीरा स्टोन"), QStringLiteral("INR"))});
    // Three hundred lines of one unit at price 1, so the total before tax is 300 and what this
    // case tests is the table's length, not its figures.
    std::vector<LineItem> many;
    for (int i = 1; i <= 300; ++i)
        many.push_back(line(QStringLiteral("Item %1").arg(i), 1, 1));
    all.push_back({"300-lines", invoice(QStringLiteral("Ada King"), many),
                   profile(QStringLiteral("Mira Stone"), QStringLiteral("USD"))});
    return all;
}

} // namespace

// Creates folder, then writes one PDF per case into it and prints each written path to out. It
// returns false at the first case whose render fails, whose file cannot be opened or whose write
// is short, so the PDFs written before that case stay on disk.
bool writeInvoicePdfs(const QString& folder, QTextStream& out)
{
    QDir().mkpath(folder);
    for (const Case& sample : cases()) {
        const auto pdf = InvoicePDF::render(sample.invoice, sample.profile);
        QFile file(QDir(folder).filePath(
            QStringLiteral("invoice-pdf-%1.pdf").arg(QString::fromLatin1(sample.name))));
        // Thanks to the || order, a failed render never opens a file. A short write still returns
        // false, leaving a partial file behind.
        if (!pdf || !file.open(QIODevice::WriteOnly) || file.write(*pdf) != pdf->size())
            return false;
        out << file.fileName() << "\n";
    }
    return true;
}

} // namespace nomira
