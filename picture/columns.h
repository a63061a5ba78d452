// Cutting the presented frame into column strips, one pixel wide each.
#pragma once
#include <string>

void sliceColumns();
void rezoomPicture();
// The window title after slicing: "S3D - <file name> - W x H", or
// "S3D - no picture - W x H" when there is no picture to show.
std::string pictureWindowTitle(int width, int height);
// Gives the window that title, followed by " - shifts A, B" once the user
// has moved the shifts: where one looks after pressing keypad + or -.
void showWindowTitle();
