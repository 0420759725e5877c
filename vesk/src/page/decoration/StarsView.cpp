#include "page/decoration/StarsView.h"

#include <QRandomGenerator>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <array>
#include <cmath>

namespace {

constexpr int kRimPoints = 8;
// The soft edge around each disc, in pixels.
constexpr float kFeather = 0.8f;
constexpr int kVerticesPerStar = 1 + 2 * kRimPoints;
constexpr int kIndicesPerStar = 3 * kRimPoints + 6 * kRimPoints;

double uniform() {
  return QRandomGenerator::global()->generateDouble();
}

// Violet in one of five strengths, most of them faint.
QColor starColour() {
  int alpha = 0xFF;
  if (uniform() < 0.1) {
    alpha = 0x1A;
  } else if (uniform() < 0.2 && uniform() > 0.1) {
    alpha = 0x14;
  } else if (uniform() < 0.4 && uniform() > 0.2) {
    alpha = 0x28;
  } else if (uniform() >= 0.6) {
    alpha = 0xFF;
  } else if (uniform() > 0.4) {
    alpha = 0x3C;
  }
  return QColor(0xA7, 0x8B, 0xFA, alpha);
}

}  // namespace

StarsView::StarsView(QQuickItem *parent) : QQuickItem(parent) {
  setFlag(ItemHasContents, true);
  stars_.reserve(kStarCount);
  for (int i = 0; i < kStarCount; ++i) {
    Star star = newStar();
    star.z = uniform() * kFarDepth;
    stars_.push_back(star);
  }
}

StarsView::Star StarsView::newStar() {
  Star star;
  star.x = 100 - uniform() * 200;
  star.y = 100 - uniform() * 200;
  star.z = kFarDepth;
  star.colour = starColour();
  star.size = (uniform() < 0.1 ? 2 : 0.5) + uniform() * 2;
  return star;
}

void StarsView::setSpeed(double speed) {
  if (speed_ == speed) return;
  speed_ = speed;
  emit speedChanged();
}

void StarsView::setClockMs(double ms) {
  if (clockMs_ == ms) return;
  // A clock that restarts (or goes back) moves nothing this time.
  if (clockMs_ && ms > *clockMs_) advance((ms - *clockMs_) / kFrameMs);
  clockMs_ = ms;
  emit clockMsChanged();
  update();
}

void StarsView::advance(double frames) {
  for (Star &star : stars_) {
    star.z -= speed_ * frames;
    if (star.z < 1) {
      star.x = 100 - uniform() * 200;
      star.y = 100 - uniform() * 200;
      star.z = kFarDepth;
    } else if (star.z > kFarDepth) {
      star.z = 1;
    }
  }
}

QSGNode *StarsView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
  auto *node = static_cast<QSGGeometryNode *>(old);
  if (!node) {
    node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(),
                                     kStarCount * kVerticesPerStar, kStarCount * kIndicesPerStar,
                                     QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    geometry->setVertexDataPattern(QSGGeometry::StreamPattern);
    geometry->setIndexDataPattern(QSGGeometry::StaticPattern);
    quint32 *index = geometry->indexDataAsUInt();
    for (int s = 0; s < kStarCount; ++s) {
      const quint32 centre = quint32(s * kVerticesPerStar);
      for (int i = 0; i < kRimPoints; ++i) {
        const quint32 inner = centre + 1 + quint32(i);
        const quint32 nextInner = centre + 1 + quint32((i + 1) % kRimPoints);
        const quint32 outer = inner + kRimPoints;
        const quint32 nextOuter = nextInner + kRimPoints;
        for (const quint32 corner :
             {centre, inner, nextInner, inner, outer, nextOuter, inner, nextOuter, nextInner}) {
          *index++ = corner;
        }
      }
    }
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
  }

  static const auto kRim = [] {
    std::array<QPointF, kRimPoints> rim;
    for (int i = 0; i < kRimPoints; ++i) {
      const double angle = 2 * M_PI * i / kRimPoints;
      rim[size_t(i)] = QPointF(std::cos(angle), std::sin(angle));
    }
    return rim;
  }();
  const double w = width();
  const double h = height();
  QSGGeometry *geometry = node->geometry();
  QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
  for (const Star &star : stars_) {
    const float cx = float(w / 2 + star.x * w / star.z);
    const float cy = float(h / 2 + star.y * h / star.z);
    float radius = float(star.size * (1 - star.z / w));
    // Stars too far to show, or outside the item, collapse to nothing.
    if (radius <= 0 || cx < -8 || cy < -8 || cx > w + 8 || cy > h + 8) radius = 0;
    const float outerRadius = radius > 0 ? radius + kFeather : 0;
    const float alpha = float(star.colour.alphaF());
    // Premultiplied colours.
    const auto r = uchar(star.colour.red() * alpha);
    const auto g = uchar(star.colour.green() * alpha);
    const auto b = uchar(star.colour.blue() * alpha);
    const auto a = uchar(star.colour.alpha());
    (vertex++)->set(cx, cy, r, g, b, a);
    for (const QPointF &direction : kRim) {
      (vertex++)->set(cx + radius * float(direction.x()), cy + radius * float(direction.y()), r, g,
                      b, a);
    }
    for (const QPointF &direction : kRim) {
      (vertex++)->set(cx + outerRadius * float(direction.x()),
                      cy + outerRadius * float(direction.y()), 0, 0, 0, 0);
    }
  }
  node->markDirty(QSGNode::DirtyGeometry);
  return node;
}
