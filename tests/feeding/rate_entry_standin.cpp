// rate_entry_standin OUTFILE: a stand-in for CargoWise's rate entry screen,
// for the desktop tests of rate feeding.
//
// Full screen. Laid out in pixels of the 1366 x 768 reference screen and
// scaled to the actual screen (in Qt's logical pixels, so a scaled session
// works too):
//   - a grid of which three rows are visible, their bands centred on y 252,
//     270 and 287 and meeting half-way, x 20 to 420;
//   - a value field, x 668 to 788, y 344 to 364.
// The model, deterministic and without timers:
//   - a click on visible row k selects grid row top + k;
//   - Down selects the next row, scrolling the grid by one row when the
//     selection would leave the three visible rows;
//   - a click on the value field opens an edit of the selected row with an
//     empty field; typed characters go into it;
//   - an open edit is committed (its text becomes the row's value) by the
//     next row click, Down, value field click, or F12;
//   - F12 writes OUTFILE and quits: "row N TEXT" for every grid row with a
//     value (N from 1, top down), then a line per anomaly, in order of
//     arrival: "stray click X Y" (reference pixels, hitting nothing),
//     "stray key K", "stray text T" (typed with no edit open) and
//     "autorepeat T" (a key press that arrived flagged as auto-repeat).
// Prints "ready" on stdout once the window is shown and holds the keyboard
// focus, covering the screen. Quits with status 3 when no F12 comes within a minute.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr double kReferenceWidth = 1366;
constexpr double kReferenceHeight = 768;
constexpr double kRowCentres[] = {252, 270, 287};
constexpr double kGridLeft = 20, kGridRight = 420;
constexpr double kFieldLeft = 668, kFieldRight = 788, kFieldTop = 344, kFieldBottom = 364;
constexpr int kGiveUpMs = 60000;

class RateEntryScreen : public QWidget {
 public:
  explicit RateEntryScreen(QString outFile) : m_outFile(std::move(outFile)) {
    setFocusPolicy(Qt::StrongFocus);
    QTimer::singleShot(kGiveUpMs, [] { QApplication::exit(3); });
  }

  // Called until the window is up and focused; prints "ready" once.
  void announceWhenReady() {
    if (m_ready) return;
    if (!isActiveWindow() || size() != QGuiApplication::primaryScreen()->size()) {
      activateWindow();
      setFocus();
      QTimer::singleShot(20, [this] { announceWhenReady(); });
      return;
    }
    m_ready = true;
    std::printf("ready\n");
    std::fflush(stdout);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    for (int k = 0; k < 3; ++k) {
      const QRectF band = toScreen(kGridLeft, bandTop(k), kGridRight, bandBottom(k));
      const int row = m_top + k;
      painter.fillRect(band, row == m_selected ? QColor(200, 220, 255) : QColor(240, 240, 240));
      painter.drawText(band, Qt::AlignVCenter, QString::number(row + 1) + "  " + m_values.value(row));
    }
    const QRectF field = toScreen(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom);
    painter.drawRect(field);
    painter.drawText(field, Qt::AlignVCenter, m_field);
  }

  void mousePressEvent(QMouseEvent* event) override {
    const double x = event->localPos().x() * kReferenceWidth / width();
    const double y = event->localPos().y() * kReferenceHeight / height();
    if (x >= kFieldLeft && x < kFieldRight && y >= kFieldTop && y < kFieldBottom) {
      commit();
      if (m_selected >= 0) {
        m_editing = true;
        m_field.clear();
      } else {
        m_anomalies << "stray click on the value field with no row selected";
      }
    } else if (const int k = visibleRowAt(x, y); k >= 0) {
      commit();
      m_selected = m_top + k;
    } else {
      m_anomalies << QString("stray click %1 %2").arg(x).arg(y);
    }
    update();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->isAutoRepeat()) m_anomalies << "autorepeat " + event->text();
    switch (event->key()) {
      case Qt::Key_Down:
        commit();
        if (m_selected < 0) {
          m_anomalies << "stray key Down with no row selected";
        } else {
          ++m_selected;
          if (m_selected > m_top + 2) m_top = m_selected - 2;
        }
        break;
      case Qt::Key_F12:
        commit();
        finish();
        return;
      case Qt::Key_Shift:
        break;
      default:
        if (event->text().isEmpty()) {
          m_anomalies << "stray key " + QString::number(event->key());
        } else if (m_editing) {
          m_field += event->text();
        } else {
          m_anomalies << "stray text " + event->text();
        }
    }
    update();
  }

 private:
  static double bandTop(int k) { return k == 0 ? kRowCentres[0] - 9 : (kRowCentres[k - 1] + kRowCentres[k]) / 2; }
  static double bandBottom(int k) { return k == 2 ? kRowCentres[2] + 9 : (kRowCentres[k] + kRowCentres[k + 1]) / 2; }

  QRectF toScreen(double left, double top, double right, double bottom) const {
    const double sx = width() / kReferenceWidth, sy = height() / kReferenceHeight;
    return QRectF(QPointF(left * sx, top * sy), QPointF(right * sx, bottom * sy));
  }

  static int visibleRowAt(double x, double y) {
    if (x < kGridLeft || x >= kGridRight) return -1;
    for (int k = 0; k < 3; ++k) {
      if (y >= bandTop(k) && y < bandBottom(k)) return k;
    }
    return -1;
  }

  void commit() {
    if (!m_editing) return;
    if (!m_field.isEmpty()) m_values[m_selected] = m_field;  // the row selected when the edit opened
    m_editing = false;
    m_field.clear();
  }

  void finish() {
    QFile file(m_outFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) QApplication::exit(2);
    QTextStream out(&file);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) out << "row " << it.key() + 1 << ' ' << *it << '\n';
    for (const QString& anomaly : m_anomalies) out << anomaly << '\n';
    out.flush();
    file.close();
    QApplication::exit(0);
  }

  QString m_outFile;
  bool m_ready = false;
  int m_top = 0;        // the grid row shown in the first visible row
  int m_selected = -1;  // the selected grid row, -1 before the first click
  bool m_editing = false;
  QString m_field;
  QMap<int, QString> m_values;
  QStringList m_anomalies;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rate_entry_standin OUTFILE\n");
    return 2;
  }
  RateEntryScreen screen(QString::fromLocal8Bit(argv[1]));
  // Without a window manager nobody acts on the full-screen request, so the
  // window also takes the screen's geometry itself.
  screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
  screen.showFullScreen();
  QTimer::singleShot(0, [&screen] { screen.announceWhenReady(); });
  return app.exec();
}
