#pragma once
// The recently used files: the four last opened, newest first, kept in the program's settings
// (the only setting it stores). No menu shows them.

#include <QSettings>
#include <QStringList>

namespace tovik::app {

class RecentFileList {
public:
    static constexpr int kSize = 4;

    // Reads the stored list.
    RecentFileList();

    // Puts path first, drops it further down and the oldest beyond kSize, and stores the list.
    void Add(const QString& path);
    QStringList Files() const { return m_files; }

private:
    QSettings m_settings;
    QStringList m_files;
};

}  // namespace tovik::app
