// Holds the window definition resource; the library needs one source.
