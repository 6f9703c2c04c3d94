// The toolkit's messages while the application object is made: held back,
// so that a start without a display ends with one line of the program's
// own instead of the toolkit's advice and a core dump.
#pragma once

class StartUpMessages {
public:
    StartUpMessages();   // holds the toolkit's messages from here on
    ~StartUpMessages();  // passes on what was held, and all that follows
    StartUpMessages(const StartUpMessages&) = delete;
    StartUpMessages& operator=(const StartUpMessages&) = delete;
};
