// The texts the statement passes print.
#pragma once

namespace elab_split_text {

// An operation whose top node is of a kind the splitting has no rule for.
inline constexpr char kIllegalNode[] = "ERROR : Illegal node : %d, %d\n";

} // namespace elab_split_text
