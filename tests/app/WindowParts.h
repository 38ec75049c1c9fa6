/*
 * Turns each object name of the main window into a typed accessor function, so a test writes
 * MbButtons1(w) and gets a TMbButtons pointer. Every accessor goes through Part, which searches
 * the window's whole child tree by name and checks the type of what it finds. An absent name and a
 * wrong type both end the process through qFatal, with the type and the name in the message. The
 * macro is undefined after the list, so files that include this header see only the generated
 * functions.
 */
#pragma once

// The main window's controls and components, found by their object names as a user's
// tools (and the accessibility tree) see them. A missing one ends the test program at once.

#include "ACMRecord.h"
#include "ACMWaveOut.h"
#include "FtpClient.h"
#include "Mbbuttonsf.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <typeinfo>

template <class T> T* Part(const QObject* window, const char* name)
{
    // Only the one object findChild returns is cast. Looking it up as QObject lets one search
    // serve widgets, actions, button groups, timers and components alike, and a type mismatch
    // yields null here exactly as an absent name does.
    auto* part = dynamic_cast<T*>(window->findChild<QObject*>(QLatin1String(name)));
    if (!part)
        qFatal("The window has no %s named %s", typeid(T).name(), name);
    return part;
}

// #Name makes the accessor's own name the searched object name. Renaming an accessor without
// renaming the object in the window makes every call to it fatal.
#define PELLARO_WINDOW_PART(Type, Name)                                                                                \
    inline Type* Name(const QObject* window)                                                                           \
    {                                                                                                                  \
        return Part<Type>(window, #Name);                                                                              \
    }

// Each accessor is inline, so several test files can include this header without duplicate
// definitions.
PELLARO_WINDOW_PART(QTabWidget, PageControl1)
// FTP accounts
PELLARO_WINDOW_PART(QPushButton, ButtonNew)
PELLARO_WINDOW_PART(QPushButton, ButtonEdit)
PELLARO_WINDOW_PART(QPushButton, ButtonDelete)
PELLARO_WINDOW_PART(QGroupBox, RecorderType)
PELLARO_WINDOW_PART(QButtonGroup, RecorderTypeItems)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateLocal)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateFaxServer)
PELLARO_WINDOW_PART(QTreeWidget, ListViewUserID)
// Notification message
PELLARO_WINDOW_PART(QPushButton, DeleteMsg)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateLocal2)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateFaxServer2)
PELLARO_WINDOW_PART(QComboBox, RecordDevicesCB)
PELLARO_WINDOW_PART(QGroupBox, AudioFormatChoice)
PELLARO_WINDOW_PART(QButtonGroup, AudioFormatChoiceItems)
PELLARO_WINDOW_PART(TMbButtons, MbButtons1)
PELLARO_WINDOW_PART(QProgressBar, RecordLevelPg)
PELLARO_WINDOW_PART(QLabel, DurationL)
PELLARO_WINDOW_PART(QProgressBar, DurationPB)
PELLARO_WINDOW_PART(QLabel, PlaybackL)
PELLARO_WINDOW_PART(TACMRecord, ACMRecord1)
PELLARO_WINDOW_PART(TACMWaveOut, ACMWaveOut1)
PELLARO_WINDOW_PART(QTimer, Timer1)
PELLARO_WINDOW_PART(QTimer, SecondsTimer)
// Black / White List
PELLARO_WINDOW_PART(QPushButton, NewNumberBtn)
PELLARO_WINDOW_PART(QPushButton, EditNumberBtn)
PELLARO_WINDOW_PART(QPushButton, DeleteNumberBtn)
PELLARO_WINDOW_PART(QGroupBox, NumberListGrp)
PELLARO_WINDOW_PART(QButtonGroup, NumberListGrpItems)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateLocal3)
PELLARO_WINDOW_PART(QPushButton, ButtonUpdateFaxServer3)
PELLARO_WINDOW_PART(QTreeWidget, NumberListView)
// Menu
PELLARO_WINDOW_PART(QAction, Save1)
PELLARO_WINDOW_PART(QAction, Browsetothearchivedirectory1)
PELLARO_WINDOW_PART(QAction, Exit1)
PELLARO_WINDOW_PART(QAction, Deleteall1)
PELLARO_WINDOW_PART(QAction, Deleteallitemsinnumberlist1)
PELLARO_WINDOW_PART(QAction, Contents1)
PELLARO_WINDOW_PART(QAction, CheckUpdate1)
PELLARO_WINDOW_PART(QAction, About1)
// The FTP client of the load and save procedures.
PELLARO_WINDOW_PART(TFtpClient, FtpClient)

#undef PELLARO_WINDOW_PART
