// The answer of one scan.
#pragma once

enum class ScanOutcome { MarkerFound, MarkerAbsent };
