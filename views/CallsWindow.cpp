#include "views/CallsWindow.h"

#include "analysis/CallLadder.h"
#include "analysis/LadderSvg.h"
#include "views/TraceListModel.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tovik::views {
namespace {

constexpr char kWindowTitle[] = "Calls";
constexpr char kFramesText[] = "Show layer-2 frames";
constexpr char kSaveSvgText[] = "Save SVG...";
constexpr char kSavePngText[] = "Save PNG...";

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CallsWindow::CallsWindow(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource source, QWidget* parent)
    : AnalysisWindow(analysis, std::move(source), parent),
      m_model(new CallsModel(analysis, this)),
      m_table(new QTableView(this)),
      m_ladder(new QSvgWidget(this)),
      m_frames(new QCheckBox(QString::fromLatin1(kFramesText), this))
{
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    // The model has to be set before the connection to selectionModel() below, since setting it
    // gives the table a new selection model.
    m_table->setModel(m_model);
    SetUpTable(*m_table);

    auto* saveSvg = new QPushButton(QString::fromLatin1(kSaveSvgText), this);
    auto* savePng = new QPushButton(QString::fromLatin1(kSavePngText), this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_frames);
    tools->addStretch();
    tools->addWidget(saveSvg);
    tools->addWidget(savePng);

    auto* ladderPane = new QWidget(this);
    auto* ladderLayout = new QVBoxLayout(ladderPane);
    ladderLayout->setContentsMargins(0, 0, 0, 0);
    ladderLayout->addLayout(tools);
    ladderLayout->addWidget(m_ladder, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_table);
    splitter->addWidget(ladderPane);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        DrawLadder();
        // The current row can also vanish; SelectedCall() is then 0, the ladder is cleared and no
        // signal goes out.
        if (const int call = SelectedCall(); call > 0)
            emit callChosen(call, RecordsOf(call));
    });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        const int call = CallsModel::CallOfRow(index.row());
        emit callActivated(call, RecordsOf(call));
    });
    connect(m_frames, &QCheckBox::toggled, this, [this] { DrawLadder(); });
    connect(saveSvg, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("SVG (*.svg)"));
        if (!path.isEmpty())
            SaveLadderSvg(path);
    });
    connect(savePng, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("PNG (*.png)"));
        if (!path.isEmpty())
            SaveLadderPng(path);
    });
    // After the model's own update: the rows are there when the ladder is drawn.
    connect(Shared().get(), &SharedTraceAnalysis::grew, this, [this] {
        // Qt runs slots in the order they were connected, and m_model connected to this signal in
        // its own constructor. A ladder drawn from 4 records is drawn again when the call has 6,
        // but not when only other calls grew.
        const int call = SelectedCall();
        if (call > 0 && Analysis().Calls()[static_cast<std::size_t>(call - 1)].records.size() != m_drawnRecords)
            DrawLadder();
    });
    Refresh();
}

QList<int> CallsWindow::RecordsOf(int call) const
{
    const auto& calls = Analysis().Calls();
    // Numbers outside 1 to the number of calls give an empty list.
    if (call <= 0 || call > static_cast<int>(calls.size()))
        return {};
    const auto& records = calls[static_cast<std::size_t>(call - 1)].records;
    return QList<int>(records.begin(), records.end());
}

void CallsWindow::SelectCall(int call)
{
    m_table->selectRow(call - 1);
    // SelectedCall() goes by the current index, not by the selection. Call 3 is row 2; call 0
    // would be row -1, an invalid index, which leaves no current row.
    m_table->setCurrentIndex(m_model->index(call - 1, 0));
}

int CallsWindow::SelectedCall() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? CallsModel::CallOfRow(current.row()) : 0;
}

void CallsWindow::DrawLadder()
{
    const trace::CTraceBuffer* buffer = Buffer();
    const int call = SelectedCall();
    if (!buffer || call <= 0) {
        m_picture.clear();
        m_drawnRecords = 0;
        m_ladder->load(QByteArray());
        return;
    }
    m_drawnRecords = Analysis().Calls()[static_cast<std::size_t>(call - 1)].records.size();
    const analysis::CallLadder ladder = analysis::BuildCallLadder(Analysis(), *buffer, call, m_frames->isChecked());
    // Each arrow names its record as the trace list does.
    m_picture = analysis::LadderSvg(ladder, [buffer](int record) {
        return (QLatin1Char('#') + SequenceText(*buffer, record)).toStdString();
    });
    m_ladder->load(Bytes(m_picture));
    // Scaled as a whole, its texts never squeezed or stretched (each picture loaded is told anew).
    m_ladder->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    const QSize size = m_ladder->renderer()->defaultSize();
    m_ladder->setMinimumSize(size.width() / 2, size.height() / 2);
}

std::string CallsWindow::LadderPicture() const
{
    return m_picture;
}

bool CallsWindow::SaveLadderSvg(const QString& path) const
{
    if (m_picture.empty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, or -1 on an error, counts as a failure too.
    return file.write(Bytes(m_picture)) == static_cast<qint64>(m_picture.size());
}

bool CallsWindow::SaveLadderPng(const QString& path) const
{
    if (m_picture.empty())
        return false;
    // A renderer of its own draws at the picture's natural size, whatever size the widget has on
    // screen.
    QSvgRenderer renderer(Bytes(m_picture));
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the parts the SVG leaves unpainted would show them.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting must be finished before the image is saved.
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace tovik::views
