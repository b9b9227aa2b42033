#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <string>

// The application object: holds the application title and shows every
// error that escapes the handling of an event in the standard error box,
// then carries on with the next event.
class MirvexApplication : public QApplication {
    Q_OBJECT

public:
    // What shows the standard error box; tests put a recorder in its place.
    using ErrorBox = std::function<void(const QString& caption, const QString& text)>;

    MirvexApplication(int& argc, char** argv);

    static MirvexApplication* Instance();

    // The title names the program as a whole: it is the error box's caption.
    // It is kept apart from Qt's application display name, which Qt would
    // append to every window's caption.
    void SetTitle(const QString& title) { title_ = title; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error message in the standard error box: the message, with a
    // full stop added unless it ends in one or in a character before it.
    void ShowException(const std::string& message);

    void SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

    // The same, from anywhere in the program.
    static void ShowStandardError(const std::string& message);
    // Shows `text` in the standard error box as it is, without the full
    // stop an error message gets: for a message written as whole sentences.
    static void ShowStandardErrorText(const QString& text);

private:
    void ShowErrorBox(const QString& caption, const QString& text);

    QString title_;
    ErrorBox errorBox_;
};

// The program's title: "文件和文件夹同步工具Mirvex".
QString ApplicationTitle();

// The text of the standard error box for an error message.
QString ErrorBoxText(const std::string& message);
