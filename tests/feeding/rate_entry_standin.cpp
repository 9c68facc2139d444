// rate_entry_standin OUTFILE [SECONDS]: a stand-in for CargoWise's rate entry
// screen, for the desktop tests of rate feeding and the demo.
//
// Full screen. Laid out in pixels of the 1366 x 768 reference screen and
// scaled to the actual screen (in Qt's logical pixels, so a scaled session
// works too):
//   - a grid of which three rows are visible, their bands centred on y 252,
//     270 and 287 and meeting half-way, x 20 to 420;
//   - a value field, x 668 to 788, y 344 to 364.
// The grid and the value field are widgets of their own that take the
// keyboard focus when clicked, as in the real screen: keys go to whichever
// of them the last click reached, so a key that overtakes its click lands
// in the wrong one.
// The model, deterministic and without timers:
//   - a click on visible row k selects grid row top + k;
//   - Down in the grid selects the next row, scrolling the grid by one row
//     when the selection would leave the three visible rows;
//   - a click on the value field opens an edit of the selected row with an
//     empty field; characters typed in the field go into it;
//   - an open edit is committed (its text becomes the row's value) by the
//     next row click, value field click, or F12;
//   - F12 writes OUTFILE and quits: "row N TEXT" for every grid row with a
//     value (N from 1, top down), then a line per anomaly, in order of
//     arrival: "stray click X Y" (reference pixels, hitting nothing),
//     "stray key K", "stray text T" (typed with no edit open, or into the
//     grid), "stray key Down in the value field" and "autorepeat T" (a key
//     press that arrived flagged as auto-repeat).
// Prints "ready" on stdout once the window is shown and holds the keyboard
// focus, covering the screen. Quits with status 3 when no F12 comes within
// SECONDS (default 60).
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr double kReferenceWidth = 1366;
constexpr double kReferenceHeight = 768;
constexpr double kRowCentres[] = {252, 270, 287};
constexpr double kGridLeft = 20, kGridRight = 420;
constexpr double kFieldLeft = 668, kFieldRight = 788, kFieldTop = 344, kFieldBottom = 364;

double bandTop(int k) { return k == 0 ? kRowCentres[0] - 9 : (kRowCentres[k - 1] + kRowCentres[k]) / 2; }
double bandBottom(int k) { return k == 2 ? kRowCentres[2] + 9 : (kRowCentres[k] + kRowCentres[k + 1]) / 2; }

// A part of the screen that takes the focus when clicked and hands its
// clicks (in reference pixels of the whole screen) and keys to the screen.
class Part : public QWidget {
 public:
  using Click = std::function<void(double x, double y)>;
  using Key = std::function<void(QKeyEvent* event)>;
  Part(QWidget* parent, Click click, Key key) : QWidget(parent), m_click(std::move(click)), m_key(std::move(key)) {
    setFocusPolicy(Qt::ClickFocus);
  }
  std::function<void(QPainter&)> paint;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (paint) paint(painter);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPointF p = mapToParent(event->localPos().toPoint());
    m_click(p.x() * kReferenceWidth / parentWidget()->width(), p.y() * kReferenceHeight / parentWidget()->height());
  }
  void keyPressEvent(QKeyEvent* event) override { m_key(event); }

 private:
  Click m_click;
  Key m_key;
};

class RateEntryScreen : public QWidget {
 public:
  RateEntryScreen(QString outFile, int giveUpSeconds)
      : m_outFile(std::move(outFile)),
        m_grid(new Part(
            this, [this](double x, double y) { gridClicked(x, y); }, [this](QKeyEvent* e) { gridKey(e); })),
        m_field(new Part(
            this, [this](double, double) { fieldClicked(); }, [this](QKeyEvent* e) { fieldKey(e); })) {
    setFocusPolicy(Qt::StrongFocus);
    m_grid->paint = [this](QPainter& painter) { paintGrid(painter); };
    m_field->paint = [this](QPainter& painter) {
      painter.drawRect(m_field->rect().adjusted(0, 0, -1, -1));
      painter.drawText(m_field->rect(), Qt::AlignVCenter, m_text);
    };
    qApp->installEventFilter(this);
    QTimer::singleShot(std::chrono::seconds(giveUpSeconds), [] { QApplication::exit(3); });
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
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) m_anomalies << "autorepeat " + key->text();
    if (key->key() != Qt::Key_F12) return false;
    commit();
    finish();
    return true;
  }

  void resizeEvent(QResizeEvent*) override {
    m_grid->setGeometry(toScreen(kGridLeft, bandTop(0), kGridRight, bandBottom(2)).toRect());
    m_field->setGeometry(toScreen(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom).toRect());
  }

  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }

  void mousePressEvent(QMouseEvent* event) override {
    strayClick(event->localPos().x() * kReferenceWidth / width(), event->localPos().y() * kReferenceHeight / height());
  }

  // Keys that reach the screen itself: nothing was clicked yet.
  void keyPressEvent(QKeyEvent* event) override { strayKey(event); }

 private:
  QRectF toScreen(double left, double top, double right, double bottom) const {
    const double sx = width() / kReferenceWidth, sy = height() / kReferenceHeight;
    return QRectF(QPointF(left * sx, top * sy), QPointF(right * sx, bottom * sy));
  }

  void paintGrid(QPainter& painter) {
    for (int k = 0; k < 3; ++k) {
      const QRectF band = toScreen(kGridLeft, bandTop(k), kGridRight, bandBottom(k)).translated(-m_grid->pos());
      const int row = m_top + k;
      painter.fillRect(band, row == m_selected ? QColor(200, 220, 255) : QColor(240, 240, 240));
      painter.drawText(band, Qt::AlignVCenter, QString::number(row + 1) + "  " + m_values.value(row));
    }
  }

  void gridClicked(double x, double y) {
    for (int k = 0; k < 3; ++k) {
      if (x >= kGridLeft && x < kGridRight && y >= bandTop(k) && y < bandBottom(k)) {
        commit();
        m_selected = m_top + k;
        updateAll();
        return;
      }
    }
    strayClick(x, y);
  }

  void gridKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Down) return strayKey(event);
    if (m_selected < 0) {
      m_anomalies << "stray key Down with no row selected";
      return;
    }
    ++m_selected;
    if (m_selected > m_top + 2) m_top = m_selected - 2;
    updateAll();
  }

  void fieldClicked() {
    commit();
    if (m_selected >= 0) {
      m_editing = true;
      m_text.clear();
    } else {
      m_anomalies << "stray click on the value field with no row selected";
    }
    updateAll();
  }

  void fieldKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down) {
      m_anomalies << "stray key Down in the value field";
    } else if (event->key() == Qt::Key_Shift) {
    } else if (event->text().isEmpty() || !m_editing) {
      strayKey(event);
    } else {
      m_text += event->text();
      updateAll();
    }
  }

  void strayClick(double x, double y) { m_anomalies << QString("stray click %1 %2").arg(x).arg(y); }

  void strayKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) return;
    m_anomalies << (event->text().isEmpty() ? "stray key " + QString::number(event->key())
                                            : "stray text " + event->text());
  }

  void commit() {
    if (!m_editing) return;
    if (!m_text.isEmpty()) m_values[m_selected] = m_text;  // the row selected when the edit opened
    m_editing = false;
    m_text.clear();
  }

  void updateAll() {
    m_grid->update();
    m_field->update();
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
  Part* m_grid;
  Part* m_field;
  bool m_ready = false;
  int m_top = 0;        // the grid row shown in the first visible row
  int m_selected = -1;  // the selected grid row, -1 before the first click
  bool m_editing = false;
  QString m_text;  // the value field's text while an edit is open
  QMap<int, QString> m_values;
  QStringList m_anomalies;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int giveUpSeconds = argc == 3 ? std::atoi(argv[2]) : 60;
  if ((argc != 2 && argc != 3) || giveUpSeconds <= 0) {
    std::fprintf(stderr, "usage: rate_entry_standin OUTFILE [SECONDS]\n");
    return 2;
  }
  // The arguments as Qt reads them: on Windows from the UTF-16 command line,
  // so that a name outside the code page survives.
  RateEntryScreen screen(QCoreApplication::arguments().at(1), giveUpSeconds);
  // Without a window manager nobody acts on the full-screen request, so the
  // window also takes the screen's geometry itself.
  screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
  screen.showFullScreen();
  QTimer::singleShot(0, [&screen] { screen.announceWhenReady(); });
  return app.exec();
}
