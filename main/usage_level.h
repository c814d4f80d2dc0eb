#pragma once

// The outcome of a run.
enum class UsageLevel { TooBig, Plain, Notice, Warning, Attention };

// The least used percentage of each alert level.
constexpr int noticePercent = 87;
constexpr int warningPercent = 90;
constexpr int attentionPercent = 95;
