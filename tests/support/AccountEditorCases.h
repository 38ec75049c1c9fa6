#pragma once

// The account editor's rule cases, shared by the window's editor test and the command line's,
// so that both are held to the same table.
#include "ConfigSnapshot.h"

#include <QtTest>

namespace AccountEditorCases {

// The accounts present in every case: one typed in the window, one loaded from a file
// named in small letters, one whose number is no line.
inline QList<tFTPInfo> Accounts()
{
    return {{"JOHN", "secret", "3"}, {"anna", "pw", "+49 30 123"}, {"MIKE", "m", "not a line"}};
}

// Acceptance of a new account: OK is enabled exactly when these fields may be stored.
inline void AcceptanceRows()
{
    QTest::addColumn<bool>("lineMode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("line mode, name and password") << true << "a"
                                                  << "p"
                                                  << "" << true;
    QTest::newRow("line mode, no password") << true << "a"
                                            << ""
                                            << "" << false;
    QTest::newRow("number mode, all three") << false << "a"
                                            << "p"
                                            << "1" << true;
    QTest::newRow("number mode, no number") << false << "a"
                                            << "p"
                                            << "" << false;
    QTest::newRow("number mode, no password") << false << "a"
                                              << ""
                                              << "1" << false;
    QTest::newRow("no name") << false << ""
                             << "p"
                             << "1" << false;
}

// The duplicate check at OK, in line mode against Accounts(): editing is the index of the
// account edited, -1 for a new one; refused cases show "FTP Username <typed> is already in use."
inline void DuplicateRows()
{
    QTest::addColumn<int>("editing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("new john against JOHN") << -1 << "john" << false;
    QTest::newRow("new ANNA against loaded anna") << -1 << "ANNA" << false;
    QTest::newRow("editing JOHN, name kept") << 0 << "JOHN" << true;
    QTest::newRow("editing JOHN into Anna") << 0 << "Anna" << false;
    QTest::newRow("new MARY") << -1 << "MARY" << true;
}

} // namespace AccountEditorCases
