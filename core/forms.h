#pragma once

// The design tables of the shell's own windows.

#include "design.h"

namespace Design {
const Form &mainMenuForm();
const Form &scriptWindowForm();
const Form &metalWindowForm();
} // namespace Design
