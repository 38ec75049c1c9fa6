/*
 * Creates the main setup window first. It then creates the connect dialog, the account editor and
 * the progress window, each given the main window as their owner argument, and hands them to the
 * main window. The progress window's Cancel is routed to the main window's CancelTransfer.
 */
#include "Startup.h"

#include "UnitConnect.h"
#include "UnitProgress.h"
#include "UnitUserID.h"

PellaroWindows CreatePellaroWindows(IMessageService& messages, ServerSetupOptions options)
{
    PellaroWindows w;
    w.FormServerSetup = std::make_unique<TFormServerSetup>(messages, std::move(options));
    w.FormConnect = new TFormConnect(w.FormServerSetup.get(), w.FormServerSetup->RecorderLink());
    w.FormFTPAccount = new TFormFTPAccount(messages, w.FormServerSetup.get());
    w.FormProgress = new TFormProgress(w.FormServerSetup.get());
    w.FormServerSetup->SetAccountEditor(w.FormFTPAccount);
    w.FormServerSetup->SetProgressWindow(w.FormProgress);
    TFormServerSetup* main = w.FormServerSetup.get();
    // The progress window is a child of the main window, so the captured pointer is still valid
    // whenever Cancel can be clicked.
    w.FormProgress->OnCancel = [main] { main->CancelTransfer(); };
    w.FormServerSetup->SetConnectDialog(w.FormConnect);
    return w;
}
