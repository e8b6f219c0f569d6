/*
 * Presents the calls of a shared analysis as a flat table in which row n is the call at index n.
 * Update() runs once at construction and then on each growth signal; it announces changed rows
 * first and new ones after. Only the row count and the rows of unreleased calls are kept here,
 * while data() reads every cell from the analysis when asked.
 */
#include "views/CallsModel.h"

#include "platform/TextFormat.h"

#include <array>
#include <string_view>

namespace tovik::views {
namespace {

constexpr std::array<std::string_view, 12> kColumns{
    "Call", "Direction", "TEI", "Terminal", "Calling", "Called", "Bearer", "Channel", "Set-up (s)", "Duration (s)",
    "Outcome", "Cause"};

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A negative time means there is none and leaves the cell blank; 1205 becomes "12.05" and 7
// becomes "0.07".
QString Seconds(long hundredths)
{
    if (hundredths < 0)
        return {};
    return Latin1(platform::FormatText("%ld.%02ld", hundredths / 100, hundredths % 100));
}

QString CauseCell(const analysis::Call& call)
{
    if (call.cause < 0)
        return {};
    // The temporary string lives until the whole expression ends, so the pointer from c_str()
    // holds during the formatting.
    return Latin1(platform::FormatText("(%d) %s", call.cause, std::string(call.CauseText()).c_str()));
}

}  // namespace

CallsModel::CallsModel(std::shared_ptr<SharedTraceAnalysis> analysis, QObject* parent)
    : QAbstractTableModel(parent), m_shared(std::move(analysis))
{
    connect(m_shared.get(), &SharedTraceAnalysis::grew, this, [this] { Update(); });
    Update();
}

void CallsModel::Update()
{
    const auto& calls = Analysis().Calls();
    // Rows that were open may have changed; the ended ones no longer will.
    std::vector<int> stillOpen;
    // A call released since the last update is announced one last time here and then dropped, so
    // its final values still reach the views.
    for (int row : m_openRows) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        if (!calls[static_cast<std::size_t>(row)].released)
            stillOpen.push_back(row);
    }
    const int count = static_cast<int>(calls.size());
    if (count > m_rows) {
        // With 3 rows known and 5 calls present, rows 3 to 4 are inserted. m_rows must change
        // between the begin and end calls, as Qt expects of a model.
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        for (int row = m_rows; row < count; ++row) {
            if (!calls[static_cast<std::size_t>(row)].released)
                stillOpen.push_back(row);
        }
        m_rows = count;
        endInsertRows();
    }
    m_openRows = std::move(stillOpen);
}

int CallsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CallsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant CallsModel::data(const QModelIndex& index, int role) const
{
    // Calls the analysis already holds but Update() has not announced yet lie beyond m_rows and
    // stay blank.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    const analysis::TraceAnalysis& analysis = Analysis();
    const analysis::Call& call = analysis.Calls()[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case 0: return call.number;
    case 1: return Latin1(analysis::CallDirectionText(call.direction));
    case 2: return call.tei;
    case 3:
        // A negative terminal index means no terminal is known for the call; it must not be used
        // to index Terminals().
        return call.terminal < 0 ? QString()
                                 : Latin1(analysis.Terminals()[static_cast<std::size_t>(call.terminal)].directoryNumber);
    case 4: return Latin1(call.callingNumber);
    case 5: return Latin1(call.calledNumber);
    case 6: return Latin1(call.bearerCapability);
    case 7: return Latin1(call.channel);
    case 8: return Seconds(call.SetupTime());
    case 9: return Seconds(call.Duration());
    case 10: return Latin1(analysis::CallOutcomeText(call.outcome));
    case 11: return CauseCell(call);
    default: return {};
    }
}

QVariant CallsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kColumns.size()))
        return {};
    return Latin1(kColumns[static_cast<std::size_t>(section)]);
}

}  // namespace tovik::views
