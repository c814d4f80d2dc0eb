#pragma once

// The outcome of a run.
enum class UsageLevel { TooBig, Plain, Notice, Warning, Attention };
