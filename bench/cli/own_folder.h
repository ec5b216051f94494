// Folders the bench may write a user's files in unasked: the module's own
// when it is the user's and plain, else one of the user's private ones.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// Whether `dir` is owned by this user, not writable by all, and holds no
// symbolic link, so that a file put there lands where its name says;
// false with why not.
bool own_plain_folder(const std::filesystem::path& dir, std::string& why);

// ${XDG_CACHE_HOME:-~/.cache}/gaugebench/SUB, made: each folder from
// gaugebench down the user's own, no link, mode 0700. False with why.
bool user_cache_folder(const std::filesystem::path& sub, std::filesystem::path& out, std::string& why);

// A fresh folder of this user's alone (mkdtemp, 0700) in the system's
// temporary folder, named NAME-XXXXXX. False with why.
bool private_temp_folder(const std::string& name, std::filesystem::path& out, std::string& why);

}  // namespace bench
