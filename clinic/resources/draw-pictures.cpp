// Draws the main program's pictures (menu tiles, login banner, padlock, window icon) into PNG
// files. Built and run by make-pictures; the PNGs are kept in the repository and compiled in
// through clinic.qrc, so the program itself needs no drawing code for them.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace
{

const QColor red(0xE0, 0x0B, 0x00);
const QColor dark(0x26, 0x26, 0x26);
const QColor darkGrey(0x3C, 0x3C, 0x3C);

QFont font(int pixels, bool bold, bool condensed = false)
{
    QFont f(QString::fromLatin1(condensed ? "DejaVu Sans Condensed" : "DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

bool save(const QImage& img, const QString& dir, const QString& name)
{
    const QString path = dir + QLatin1Char('/') + name;
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A menu tile: a white page with its top-right corner folded, the item's code in red and its
// caption on a dark strip, on the black of the side bar.
QImage tile(const QString& code, const QString& caption)
{
    QImage img(106, 102, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF page(9.5, 3.5, 87, 95);
    const double fold = 18;
    QPainterPath sheet;
    sheet.moveTo(page.left(), page.top());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.right(), page.bottom());
    sheet.lineTo(page.left(), page.bottom());
    sheet.closeSubpath();
    QLinearGradient paper(page.topLeft(), page.bottomRight());
    paper.setColorAt(0, Qt::white);
    paper.setColorAt(1, QColor(0xEC, 0xEC, 0xEC));
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawPath(sheet);

    // The folded corner, with a soft shadow under it.
    QPainterPath flap;
    flap.moveTo(page.right() - fold, page.top());
    flap.lineTo(page.right() - fold, page.top() + fold);
    flap.lineTo(page.right(), page.top() + fold);
    flap.closeSubpath();
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(flap.translated(-1.5, 1.5));
    QLinearGradient flapFill(page.right() - fold, page.top() + fold, page.right() - fold / 2, page.top() + fold / 2);
    flapFill.setColorAt(0, QColor(0xC8, 0xC8, 0xC8));
    flapFill.setColorAt(1, QColor(0xF4, 0xF4, 0xF4));
    p.setBrush(flapFill);
    p.drawPath(flap);

    // Caption strip along the bottom of the page.
    const QRectF strip(page.left(), page.bottom() - 22, page.width(), 22);
    p.setBrush(dark);
    p.drawRect(strip);
    p.fillRect(QRectF(strip.left(), strip.top(), strip.width(), 2), red);

    // The code, large and red, centred in the space above the strip.
    p.setFont(font(code.size() > 1 ? 34 : 40, true));
    p.setPen(red);
    p.drawText(QRectF(page.left(), page.top() + 6, page.width(), strip.top() - page.top() - 6), Qt::AlignCenter, code);

    // The caption, shrunk until it fits the strip.
    int px = 11;
    QFont cf = font(px, true, true);
    while (px > 7 && QFontMetricsF(cf).horizontalAdvance(caption) > strip.width() - 6)
        cf = font(--px, true, true);
    p.setFont(cf);
    p.setPen(Qt::white);
    p.drawText(strip.adjusted(2, 2, -2, 0), Qt::AlignCenter, caption);
    p.end();
    return img;
}

// The login panel's banner: title band, the area the fields lie on, and the OK button drawn at
// the place where the login picture lies (x 328, y 166, 92 x 41).
QImage banner()
{
    QImage img(514, 217, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient body(0, 0, 0, 217);
    body.setColorAt(0, QColor(0x44, 0x44, 0x44));
    body.setColorAt(1, QColor(0x2A, 0x2A, 0x2A));
    p.fillRect(img.rect(), body);

    // Title band.
    p.fillRect(QRect(0, 0, 514, 58), dark);
    p.fillRect(QRect(0, 58, 514, 3), red);

    // A red cross in a white disc: the clinic's mark.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(18, 10, 38, 38));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(33, 17, 8, 24), 1.5, 1.5);
    p.drawRoundedRect(QRectF(25, 25, 24, 8), 1.5, 1.5);

    p.setPen(Qt::white);
    p.setFont(font(24, true));
    p.drawText(QRectF(68, 6, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavomera"));
    p.setPen(QColor(0xBD, 0xBD, 0xBD));
    p.setFont(font(12, false));
    p.drawText(QRectF(69, 33, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Gestão de Clínica"));
    p.setPen(QColor(0x9A, 0x9A, 0x9A));
    p.setFont(font(11, false));
    p.drawText(QRectF(300, 6, 198, 46), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Entrada no programa"));

    // The OK button.
    const QRectF ok(328.5, 166.5, 91, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(ok.translated(0, 2), 5, 5);
    QLinearGradient okFill(ok.topLeft(), ok.bottomLeft());
    okFill.setColorAt(0, QColor(0xF2, 0x2A, 0x1E));
    okFill.setColorAt(1, QColor(0xC0, 0x09, 0x00));
    p.setBrush(okFill);
    p.setPen(QPen(QColor(0x8E, 0x07, 0x00), 1));
    p.drawRoundedRect(ok, 5, 5);
    p.setPen(Qt::white);
    p.setFont(font(16, true));
    p.drawText(ok, Qt::AlignCenter, QStringLiteral("OK"));
    p.end();
    return img;
}

// A padlock on a small round button face.
QImage padlock()
{
    QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawRoundedRect(QRectF(0.5, 0.5, 29, 29), 6, 6);
    // Shackle.
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(10, 14);
    shackle.lineTo(10, 10);
    shackle.arcTo(QRectF(10, 4.5, 10, 11), 180, -180);
    shackle.lineTo(20, 14);
    p.drawPath(shackle);
    // Body.
    p.setPen(Qt::NoPen);
    QLinearGradient body(0, 13, 0, 26);
    body.setColorAt(0, QColor(0xF0, 0x2A, 0x1E));
    body.setColorAt(1, QColor(0xB8, 0x09, 0x00));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(6.5, 13, 17, 13), 2.5, 2.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(13.3, 16.5, 3.4, 3.4));
    p.drawRect(QRectF(14.3, 19, 1.4, 4));
    p.end();
    return img;
}

// The window icon: the clinic's mark on dark.
QImage icon()
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(red);
    p.drawRoundedRect(QRectF(26, 12, 12, 40), 3, 3);
    p.drawRoundedRect(QRectF(12, 26, 40, 12), 3, 3);
    p.end();
    return img;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    struct Tile {
        const char* file;
        const char* code;
        const char* caption;
    };
    const Tile tiles[] = {
        { "tile_bd.png", "BD", "Base de Dados" },
        { "tile_fm.png", "FM", "Ficha Médica" },
        { "tile_ag.png", "AG", "Agenda" },
        { "tile_se.png", "SE", "Sala Espera" },
        { "tile_fd.png", "FD", "Filtro Dados" },
        { "tile_nw.png", "NW", "Newsletter" },
        { "tile_sm.png", "SM", "Sms" },
        { "tile_cf.png", "#", "Configurações" },
        // The settings window's own bar.
        { "tile_ut.png", "UT", "Utilizadores" },
        { "tile_ce.png", "CE", "Config. Extra" },
        { "tile_ep.png", "EP", "Especialidades" },
        { "tile_gp.png", "GP", "Grupos" },
        { "tile_pt.png", "PT", "PATOLOGIA" },
        { "tile_gl.png", "GL", "GRUPO LESÃO" },
    };
    bool ok = true;
    for (const Tile& t : tiles)
        ok &= save(tile(QString::fromUtf8(t.code), QString::fromUtf8(t.caption)), dir, QString::fromLatin1(t.file));
    ok &= save(banner(), dir, QStringLiteral("login_banner.png"));
    ok &= save(padlock(), dir, QStringLiteral("padlock.png"));
    ok &= save(icon(), dir, QStringLiteral("tavomera.png"));
    return ok ? 0 : 1;
}
