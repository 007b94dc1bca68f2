// handle_dialog: settling the dialog that a page has open.
#pragma once

#include "app/tools/context.h"

platform::JSON answerHandleDialog(AppContext& app, const platform::JSON& arguments);
