/*
 * Draws a percentage on the standard error, rewriting the line with "\r" only when the whole
 * percent changes and only after the first half second; a total of 0 turns drawing off, which also
 * keeps Advance() from dividing by zero.
 */
#include "cli/progress.h"

namespace cli {

Progress::Progress(Context& context, std::string verb, uint64_t total)
    : context_(context),
      verb_(std::move(verb)),
      total_(total),
      enabled_(context.err_is_terminal && !context.quiet && total > 0),
      start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
  if (shown_percent_ >= 0) context_.err << "\n";
}

void Progress::Advance(uint64_t amount) {
  done_ += amount;
  if (!enabled_) return;
  // 50 done of 200 gives 25; more than the total shows 100.
  const int percent = static_cast<int>(done_ >= total_ ? 100 : done_ * 100 / total_);
  if (percent == shown_percent_) return;
  if (shown_percent_ < 0 &&
      std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500))
    return;
  shown_percent_ = percent;
  context_.err << "\r" << context_.program->name << ": " << verb_ << " " << percent << "%"
               << std::flush;
}

}  // namespace cli
