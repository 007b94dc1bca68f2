// The tools that bring files in and out of pages: save_pdf and
// save_screenshot (sent back as Base64, for corvctl to write at the agent's
// path on its own side), upload_file and download_file.
#pragma once

#include "app/tools/context.h"

platform::JSON answerSavePdf(AppContext& app, const platform::JSON& arguments);
