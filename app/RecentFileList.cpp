/*
 * Loads the stored list once, at construction, and writes it back whole on each Add.
 */
#include "app/RecentFileList.h"

namespace tovik::app {
namespace {

constexpr char kRecentFilesKey[] = "Recent File List/Files";

}  // namespace

RecentFileList::RecentFileList() : m_files(m_settings.value(kRecentFilesKey).toStringList())
{
    while (m_files.size() > kSize)
        m_files.removeLast();
}

void RecentFileList::Add(const QString& path)
{
    // Removing path first avoids duplicates: adding C to A, B, C, D gives C, A, B, D, and nothing
    // falls off.
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kSize)
        m_files.removeLast();
    m_settings.setValue(kRecentFilesKey, m_files);
    m_settings.sync();
}

}  // namespace tovik::app
