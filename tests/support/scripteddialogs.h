// A dialog interface that answers from a script instead of showing modal boxes, and records
// every box it was asked to show. For the window's tests.
#pragma once

#include "gui/dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ScriptedDialogs : public DialogInterface {
public:
    struct Box {
        // An enum, not a word: a misspelt kind does not compile, where a misspelt word
        // would count no boxes and let a check for "none shown" pass.
        enum class Kind { Message, Error, Question };
        Kind kind;
        QString text;
        QString caption;
        QString detail; // the text under a question's own (the overwrite question's files)
    };

    std::vector<Box> boxes;

    // Answers to questions, in order; when they run out, `defaultAnswer`.
    std::deque<bool> answers;
    bool defaultAnswer = false;
    // The check box of questions that have one, in order; when they run out, unticked.
    std::deque<bool> checks;
    int checkedQuestions = 0; // questions that came with a check box
    QString checkText;        // the last question's check box text
    // Called for every question before it is answered (e.g. to press Stop from inside).
    std::function<void(const QString& text)> onQuestion;

    // Answers to the file dialog, in order; std::nullopt cancels. Empty: cancel.
    std::deque<std::optional<QStringList>> fileSelections;
    std::vector<FileSelectionRequest> fileRequests;

    // Answers to the folder dialog, in order; std::nullopt cancels. Empty: cancel.
    std::deque<std::optional<QString>> folderSelections;
    std::vector<QString> folderStarts;

    QStringList openedAddresses;

    int count(Box::Kind kind) const {
        int n = 0;
        for (const Box& box : boxes)
            n += box.kind == kind ? 1 : 0;
        return n;
    }

    void showMessage(QWidget*, const QString& text, const QString& caption) override {
        boxes.push_back({Box::Kind::Message, text, caption, {}});
    }
    void showError(QWidget*, const QString& text, const QString& caption) override {
        boxes.push_back({Box::Kind::Error, text, caption, {}});
    }
    bool askYesNo(QWidget*, const QString& text, const QString& caption) override {
        boxes.push_back({Box::Kind::Question, text, caption, {}});
        if (onQuestion)
            onQuestion(text);
        if (answers.empty())
            return defaultAnswer;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askYesNoWithCheck(QWidget* parent, const QString& text, const QString& detail,
                           const QString& caption, const QString& check, bool* checked) override {
        ++checkedQuestions;
        checkText = check;
        *checked = !checks.empty() && checks.front();
        if (!checks.empty())
            checks.pop_front();
        const bool yes = askYesNo(parent, text, caption);
        // The question's box was recorded by askYesNo; its detail belongs to it.
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
            if (it->kind == Box::Kind::Question && it->text == text) {
                it->detail = detail;
                break;
            }
        }
        return yes;
    }
    bool selectFiles(QWidget*, const FileSelectionRequest& request, QStringList* files) override {
        fileRequests.push_back(request);
        if (fileSelections.empty())
            return false;
        const std::optional<QStringList> answer = fileSelections.front();
        fileSelections.pop_front();
        if (!answer)
            return false;
        *files = *answer;
        return true;
    }
    bool selectFolder(QWidget*, const QString& startDir, QString* folder) override {
        folderStarts.push_back(startDir);
        if (folderSelections.empty())
            return false;
        const std::optional<QString> answer = folderSelections.front();
        folderSelections.pop_front();
        if (!answer)
            return false;
        *folder = *answer;
        return true;
    }
    void openAddress(const QString& address) override { openedAddresses.append(address); }
};
