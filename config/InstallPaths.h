#pragma once

#include <QString>

// Where the program's own files lie, found relative to the running program so that the build
// tree, any install prefix and the Debian package all work:
//
//   installed      <prefix>/bin/pellaro, <prefix>/share/pellaro/ (pictures, help file,
//                  translations), <prefix>/libexec/pellaro/FileCopy, <prefix>/share/icons/
//   build tree     everything beside the programs in build/bin/ (icons in build/bin/icons/)
//
// A program counts as installed when the data folder exists at its place relative to the
// program's folder; otherwise the program's folder itself holds the data.
namespace InstallPaths {

// The folder of the running program, ending with '/'.
QString ProgramFolder();

// The folder with the pictures, the help file and "translations/", ending with '/'.
QString DataFolder();
QString DataFolderFor(const QString& programFolder);

// The compiled translations (pellaro_<language>.qm), ending with '/'.
QString TranslationsFolder();

// The root of the icon themes ("hicolor/..." below it), ending with '/'.
QString IconsFolder();
QString IconsFolderFor(const QString& programFolder);

// The update copier: FileCopy in libexec/pellaro/ when installed, otherwise beside the program.
QString CopierPath();
QString CopierPathFor(const QString& programFolder);

// Whether the program may replace its own files through the update copier: not when the
// program's folder cannot be written by this user, nor when the program file belongs to a
// Debian package (it is named in dpkg's file list of the package "pellaro"), because then the
// package manager owns the files and updates them.
bool SelfUpdatable();
bool SelfUpdatableFor(const QString& programFile, const QString& dpkgInfoFolder);

// The desktop entry's and icon's name (reverse domain of the maker).
inline constexpr char ApplicationId[] = "com.marbeck.Pellaro";

} // namespace InstallPaths
