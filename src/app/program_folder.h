#pragma once

#include <QString>

namespace pagora {

// The folder the program works in, chosen by the core's rule
// (download/output_folder.h) between the folder that holds the program file
// and the user's download folder as Qt knows it.
QString choose_program_folder(const QString& application_folder);

} // namespace pagora
