// Draws the application's images into a directory (vesk/assets/images):
//   velkor_draw_images <directory>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace {

const QColor kViolet(0x8B, 0x5C, 0xF6);
const QColor kMagenta(0xE0, 0x40, 0xFB);
const QColor kDeepViolet(0x5B, 0x2E, 0xD6);

QImage canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void withPainter(QImage &image, const std::function<void(QPainter &)> &draw) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
}

// The mark: a "V" of two slanted bars whose left arm trails speed lines,
// drawn in a box of 100 × 75 units.
QPainterPath markPath() {
  QPainterPath mark;
  mark.moveTo(34, 6);
  mark.lineTo(52, 6);
  mark.lineTo(64, 48);
  mark.lineTo(82, 6);
  mark.lineTo(98, 6);
  mark.lineTo(72, 69);
  mark.lineTo(56, 69);
  mark.closeSubpath();
  for (const auto &[y, length] : {std::pair{18.0, 24.0}, {32.0, 30.0}, {46.0, 20.0}}) {
    QPainterPath line;
    line.addRoundedRect(QRectF(38 - length, y, length, 7), 3.5, 3.5);
    mark.addPath(line);
  }
  return mark;
}

void drawMark(QPainter &painter, const QRectF &box, const QBrush &brush) {
  painter.save();
  painter.translate(box.topLeft());
  painter.scale(box.width() / 100, box.height() / 75);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  painter.drawPath(markPath());
  painter.restore();
}

QImage logo() {
  QImage image = canvas(258, 192);
  withPainter(image, [](QPainter &painter) {
    QLinearGradient shine(0, 0, 0, 192);
    shine.setColorAt(0, Qt::white);
    shine.setColorAt(1, QColor(0xE9, 0xDD, 0xFF));
    drawMark(painter, QRectF(4, 12, 250, 168), shine);
  });
  return image;
}

QImage appIcon(int size) {
  QImage image = canvas(size, size);
  withPainter(image, [size](QPainter &painter) {
    const double s = size;
    QLinearGradient fill(s, 0, 0, s);
    fill.setColorAt(0, kMagenta);
    fill.setColorAt(1, kDeepViolet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.22, s * 0.22);
    drawMark(painter, QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.57), Qt::white);
  });
  return image;
}

QImage strokes(int size, const std::function<void(QPainter &, double)> &draw) {
  QImage image = canvas(size, size);
  withPainter(image, [&draw, size](QPainter &painter) {
    QPen pen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter, size);
  });
  return image;
}

QImage more() {
  QImage image = canvas(32, 32);
  withPainter(image, [](QPainter &painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const double x : {6.0, 16.0, 26.0}) painter.drawEllipse(QPointF(x, 16), 2.8, 2.8);
  });
  return image;
}

QImage lightning() {
  QImage image = canvas(40, 40);
  withPainter(image, [](QPainter &painter) {
    QPainterPath bolt;
    bolt.moveTo(23, 2);
    bolt.lineTo(7, 23);
    bolt.lineTo(18, 23);
    bolt.lineTo(15, 38);
    bolt.lineTo(33, 15);
    bolt.lineTo(21, 15);
    bolt.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(bolt);
  });
  return image;
}

QImage check() {
  QImage image = canvas(32, 32);
  withPainter(image, [](QPainter &painter) {
    QLinearGradient fill(32, 0, 0, 32);
    fill.setColorAt(0, kMagenta);
    fill.setColorAt(1, kViolet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 11)}));
  });
  return image;
}

// The accelerated screen: deep violet night with two glows and a faint
// horizon of lines.
QImage acceleratedBackground() {
  QImage image(1000, 650, QImage::Format_ARGB32_Premultiplied);
  withPainter(image, [](QPainter &painter) {
    QLinearGradient night(0, 0, 0, 650);
    night.setColorAt(0, QColor(0x1D, 0x15, 0x3A));
    night.setColorAt(1, QColor(0x0B, 0x08, 0x18));
    painter.fillRect(QRect(0, 0, 1000, 650), night);
    for (const auto &[centre, radius, alpha] :
         {std::tuple{QPointF(170, 300), 330.0, 90}, {QPointF(860, 90), 280.0, 60}}) {
      QRadialGradient glow(centre, radius);
      QColor inner = kViolet;
      inner.setAlpha(alpha);
      QColor outer = kViolet;
      outer.setAlpha(0);
      glow.setColorAt(0, inner);
      glow.setColorAt(1, outer);
      painter.fillRect(QRect(0, 0, 1000, 650), glow);
    }
    QRandomGenerator random(7);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
      QColor dust = QColor(0xC4, 0xB5, 0xFD);
      dust.setAlpha(20 + int(random.bounded(70)));
      painter.setBrush(dust);
      painter.drawEllipse(QPointF(random.bounded(1000.0), random.bounded(650.0)),
                          0.6 + random.bounded(1.2), 0.6 + random.bounded(1.2));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 10), 1));
    for (int y = 520; y < 650; y += 18) painter.drawLine(0, y, 1000, y);
  });
  return image;
}

bool save(const QImage &image, const QString &path, const char *format = nullptr) {
  QImageWriter writer(path, format);
  if (writer.write(image)) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
  return false;
}

}  // namespace

int main(int argc, char *argv[]) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor_draw_images <directory>\n");
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  if (!directory.mkpath(QStringLiteral("icons"))) {
    std::fprintf(stderr, "cannot create %s/icons\n", argv[1]);
    return 1;
  }
  const auto at = [&directory](const char *name) { return directory.filePath(name); };
  bool written = true;
  written &= save(logo(), at("steam_logo.png"));
  written &= save(appIcon(64), at("icons/icon-64x64.png"));
  written &= save(appIcon(64), at("icons/tray_icon_original.png"));
  written &= save(appIcon(32), at("icons/tray_icon_original_ico.ico"), "ico");
  written &= save(more(), at("ic_more.png"));
  written &= save(
      strokes(32, [](QPainter &p,
                     double s) { p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2)); }),
      at("ic_minimum.png"));
  written &= save(strokes(32,
                          [](QPainter &p, double s) {
                            p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
                            p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
                          }),
                  at("ic_close.png"));
  written &= save(
      strokes(24,
              [](QPainter &p, double s) {
                p.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.38), QPointF(s * 0.5, s * 0.62),
                                          QPointF(s * 0.75, s * 0.38)}));
              }),
      at("ic_arrow_down.png"));
  written &= save(
      strokes(24,
              [](QPainter &p, double s) {
                p.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.62), QPointF(s * 0.5, s * 0.38),
                                          QPointF(s * 0.75, s * 0.62)}));
              }),
      at("ic_arrow_up.png"));
  written &= save(lightning(), at("ic_lightning.png"));
  written &= save(check(), at("ic_check.png"));
  written &= save(acceleratedBackground(), at("bg_accelerated.png"));
  return written ? 0 : 1;
}
