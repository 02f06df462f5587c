//# allFunctionsCalledOnLoad
// (Put before the runtime by the link, as its first line: Chromium then compiles the runtime's
// functions as the file streams in, off the page's main thread, rather than each on its first
// call during the start.)
