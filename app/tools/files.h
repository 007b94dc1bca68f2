// The tools that bring files into pages and out of them: upload_file gives a
// file input files of the person's disk (or the file chooser that clicking a
// drop zone's button or label opens, model/filechooser.h), download_file
// follows the download that a click begins into the download folder
// (model/downloads.h).
#pragma once

#include "app/tools/context.h"

#include <string>
#include <vector>

platform::JSON answerUploadFile(AppContext& app, const platform::JSON& arguments);
platform::JSON answerDownloadFile(AppContext& app, const platform::JSON& arguments);

// What is wrong with the path as a file to upload: not absolute, missing, not
// a regular file, not readable; empty when nothing is.
std::string uploadPathProblem(const std::string& path);
