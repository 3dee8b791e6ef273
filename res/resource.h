#pragma once

// Numbers of the program's resources.

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_SUBJECT_ID = 102;
inline constexpr int IDC_SUBJECT_ID = 1000;
