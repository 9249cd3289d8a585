// What mkdata makes. Each returns false after printing why it failed.
#pragma once
#include <string>

bool WriteShowArchive(const std::string& path);
bool WriteShowMusic(const std::string& path);
