// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the window definition resource; the library needs one source.
