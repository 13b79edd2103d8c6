// The few failures the user must hear of even when no log is kept: a start-up
// that cannot go on, a setting that cannot be used. Shown as a message box,
// which this platform prints as one line on the error output
// ("duskmoor: <text>"); nothing waits for an answer.
#pragma once

#include <string>

namespace dm {

void TellUser(const std::string& text);

}  // namespace dm
