// File choosers: a page's drop zone often hides its file input behind a
// button or a label that opens the input's chooser. The app clicks it as a
// person does, with the page's choosers intercepted, so that the chooser
// comes to the app (Page.fileChooserOpened, kept in the page's record by the
// event handler) instead of to the screen, and gives it the files.
#pragma once

#include "app/model/input.h"

#include <optional>
#include <string>
#include <vector>

// Clicks the point with the page's file choosers intercepted, and waits for
// the chooser the click opens; nothing when none opened before the deadline,
// or the page closed or opened a dialog first. Intercepting stops however
// the click ends. When none opened, a click that missed its aim fails as
// confirmPress says.
std::optional<FileChooser> clickForFileChooser(Browser& browser, const PageRecord& page, Point point, const PressAim& aim, cdp::Deadline deadline);

// The chooser's file input takes the files, and fires input and change.
void giveFilesToChooser(Browser& browser, const PageRecord& page, const FileChooser& chooser, const std::vector<std::string>& paths);
