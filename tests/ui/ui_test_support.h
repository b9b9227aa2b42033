#pragma once

#include "UMain.h"
#include "mirvex_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

namespace uitest {

// Points HOME and the XDG data, state, configuration, cache and runtime
// folders (XDG_DATA_DIRS too) at a temporary folder that lasts as long as
// the test program, so that nothing a test does reaches the real ones and
// nothing installed on the machine changes what a test sees. Call it first
// in main().
void UseTemporaryHome();

// The standard error boxes shown so far, as caption and text.
struct ShownBox {
    QString caption;
    QString text;
};
std::vector<ShownBox>& ShownBoxes();

// Puts the recorder in place of the real error box.
void RecordErrorBoxes(MirvexApplication& application);

// Runs `act` on the modal dialog of type `Dialog` as soon as it shows, then
// `close` on it if `act` left it open, so that a test that goes wrong fails
// instead of waiting for a person.
template <typename Dialog>
void WhenModalShows(QObject* context, std::function<void(Dialog&)> act,
                    std::function<void(Dialog&)> close) {
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, close] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        if (dialog->isVisible())
            close(*dialog);
    });
    timer->start();
}

// The main window with a hook at every yield of a run: the hook runs before
// the window handles the input that is pending, and with a hook set every
// yield handles it, so what the hook posts is handled at that very yield.
// (Without one, yields handle input only once their interval has passed.)
class ProbeWindow : public TFrmMain {
public:
    std::function<void(int)> onYield;
    int yields = 0;
    // A run reads path 1 once, at its start.
    int runsStarted = 0;
    // As the engine reports them, whatever the status bar shows.
    int pairsCompared = 0;
    // Copies that share a flush, as in the program; 1 shows each pair in
    // the pane as soon as it is compared.
    std::size_t copiesPerFlush = mirvex::kCopiesPerFlush;

    std::size_t CopiesPerFlush() override { return copiesPerFlush; }

    std::string Path1() override {
        ++runsStarted;
        return TFrmMain::Path1();
    }

    void PairCompared() override {
        ++pairsCompared;
        TFrmMain::PairCompared();
    }

    void Yield() override {
        ++yields;
        if (!onYield) {
            TFrmMain::Yield();
            return;
        }
        onYield(yields);
        HandlePendingInput();
    }
};

// The window's account of the runs for its status bar, found among the
// window's children.
const RunStatus& StatusOf(const TFrmMain& window);

// Posts a left click on a button, as a person's click would arrive.
void PostClick(QAbstractButton* button);

// Writes a file of `size` bytes (the folders on the way are created).
void WriteFile(const QString& path, int size);

// Every file and folder below `root`, each as "relative path:size" (folders
// with size -), sorted.
QStringList TreeListing(const QString& root);

// The pane's whole text.
QString PaneText(const TFrmMain& window);

// Pieces of the log, as the run writes them: the shared expected texts, as
// the window shows them.
QString HeaderBlock(const QString& folder1, const QString& folder2);
QString EntryLine(const QString& name);
// The report of a pair compared by size; `copied` when a copy took place.
QString SizeReport(const QString& path1, const QString& path2, qint64 size1, qint64 size2,
                   bool copied);
QString StartLine();
QString ClosingLine();
// The line written just before the closing line when Stop ended the run.
QString StoppedLine();

} // namespace uitest
