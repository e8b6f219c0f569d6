/*
 * Prepares the save dialog, turns the user's choice into a text or binary decision, and moves the
 * log for a binary save. A choice comes from the dialog or from ChoiceForTypedName, and either
 * goes to DecideTraceSave. That function shows nothing and touches no file; putting its question
 * to the user is left to the caller.
 */
#include "connection/TraceSaving.h"

#include "connection/ConnectionTexts.h"
#include "platform/Errors.h"
#include "platform/File.h"

#include <filesystem>
#include <system_error>

namespace tovik::connection {
namespace {

std::string QuestionWithExtension(std::string_view start, const std::string& extension, std::string_view end)
{
    std::string question(start);
    question += extension;
    question += end;
    return question;
}

// Two error codes both mean that the target exists and share one text; an error without its own
// wording is reported by number.
std::string MoveFailureText(const std::string& to, platform::ErrorCode error)
{
    if (error == platform::kErrorAlreadyExists || error == platform::kErrorFileExists)
        return std::string(kTargetExistsStart) + to + std::string(kTargetExistsEnd);
    std::string text = std::string(kMoveFailedStart) + to;
    if (error == platform::kErrorPathNotFound)
        text += kMoveFolderMissingText;
    else if (error == platform::kErrorAccessDenied)
        text += kMoveAccessDeniedText;
    else
        text += FormatNumbered(kMoveErrorFormat, static_cast<std::int32_t>(error));
    return text;
}

}  // namespace

SaveFileDialog TraceSaveDialog(const std::string& path)
{
    SaveFileDialog dialog;
    dialog.defaultExtension = kTextExtension;
    dialog.initialName = path;
    dialog.filter = kTraceSaveFilter;
    dialog.initialFilter = kTextSaveFilter;
    dialog.promptOverwrite = false;
    dialog.pathMustExist = true;
    return dialog;
}

std::string ExtensionOf(const std::string& path)
{
    // Taking the file name first keeps a dot in a folder name out: "logs.old/trace" gives nothing,
    // "trace.1.txt" gives "txt".
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

SaveFileChoice ChoiceForTypedName(const std::string& name, int filter, std::string_view defaultExtension)
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing.
    std::filesystem::path full = std::filesystem::absolute(name, ignored);
    std::string path = full.string();
    // With default "log", "trace" becomes "trace.log", while "trace.1" stays as typed because any
    // dot counts as an extension.
    if (full.filename().string().find('.') == std::string::npos && !defaultExtension.empty()) {
        path += '.';
        path += defaultExtension;
    }
    return SaveFileChoice{path, filter, true};
}

TraceSaveDecision DecideTraceSave(const SaveFileChoice& choice)
{
    const std::string extension = ExtensionOf(choice.path);
    TraceSaveDecision decision;
    if (choice.filterDecides) {
        decision.kind = choice.filter == kTextSaveFilter ? TraceSaveKind::Text : TraceSaveKind::Binary;
        return decision;
    }
    // An extension matching neither branch keeps the default kind, so "trace.TXT" under the text
    // filter is saved as binary without a question.
    if (choice.filter == kTextSaveFilter) {
        if (extension == kTextExtension) {
            decision.kind = TraceSaveKind::Text;
        } else if (extension == kLogExtension) {
            decision.kind = TraceSaveKind::Text;
            decision.question =
                QuestionWithExtension(kTextFilterLogExtensionStart, extension, kTextFilterLogExtensionEnd);
        }
        return decision;
    }
    // The kind is already Binary here; only the question depends on the extension.
    if (extension == kTextExtension)
        decision.question =
            QuestionWithExtension(kBinaryFilterTextExtensionStart, extension, kBinaryFilterTextExtensionEnd);
    return decision;
}

bool MoveTraceLog(DocumentUi& ui, const std::string& from, const std::string& to)
{
    const platform::ErrorCode error = platform::MoveFile(from, to);
    if (error == platform::kErrorSuccess)
        return true;
    ui.ShowMessage(MoveFailureText(to, error));
    return false;
}

}  // namespace tovik::connection
