// The clipboard owner: an unmapped window on the platform's own connection,
// served by a thread of its own. Owning a selection means answering every
// request for it, possibly in many pieces; doing that on the window thread
// would stall drawing, and inside its event hooks no Xlib call may be made.
#include "clipboard.h"

#include "platform.h"
#include "x11_display.h"
#include "x11_errors.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>

namespace {

struct Offer {
    std::string text;
    std::vector<uint8_t> png;
    std::string latin1;  // the text for programs older than UTF-8
};

// A picture sent in pieces: the requestor deletes the property to ask for
// the next one, and an empty piece ends it.
struct Transfer {
    Window requestor = 0;
    Atom property = 0, type = 0;
    std::vector<uint8_t> data;
    size_t sent = 0;
};

struct Owner {
    std::mutex lock;
    Offer pending;
    bool pending_new = false;
    int wake[2] = {-1, -1};
    bool started = false;

    // Owner thread only.
    Display* display = nullptr;
    Window window = 0;
    Offer offer;
    std::list<Transfer> transfers;
    size_t chunk = 0;
    Atom clipboard = 0, targets = 0, timestamp = 0, utf8 = 0, text_plain = 0, text = 0, png = 0, incr = 0,
         claim_time = 0;
    Time owned_since = CurrentTime;
    std::atomic<bool> lost{false};  // the connection is gone: the thread ends
};
Owner owner;

Atom atom(const char* name) { return XInternAtom(owner.display, name, False); }

// ISO Latin-1, as the STRING target is defined; a character with no Latin-1
// form becomes '?' (box drawing, the pictures of the control codes).
std::string latin1_from_utf8(const std::string& utf8) {
    std::string out;
    iconv_t cd = iconv_open("ISO-8859-1", "UTF-8");
    if (cd == iconv_t(-1)) return out;
    std::string in_copy = utf8;
    char* in = in_copy.data();
    size_t in_left = in_copy.size();
    out.resize(in_left);  // never longer than the UTF-8
    char* to = out.data();
    size_t out_left = out.size();
    while (in_left > 0 && iconv(cd, &in, &in_left, &to, &out_left) == size_t(-1)) {
        if (errno != EILSEQ && errno != EINVAL) break;
        // Past the whole character: its lead byte and continuation bytes.
        *to++ = '?';
        --out_left;
        do {
            ++in;
            --in_left;
        } while (in_left > 0 && (uint8_t(*in) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

// A server time for the claim: ICCCM asks owners not to claim at CurrentTime.
Time server_time() {
    XChangeProperty(owner.display, owner.window, owner.claim_time, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(owner.display, owner.window, PropertyChangeMask, &e);
    return e.xproperty.time;
}

void claim() {
    owner.owned_since = server_time();
    XSetSelectionOwner(owner.display, owner.clipboard, owner.window, owner.owned_since);
    XSetSelectionOwner(owner.display, XA_PRIMARY, owner.window, owner.owned_since);
    XFlush(owner.display);
}

void reply(const XSelectionRequestEvent& request, Atom property) {
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = request.requestor;
    e.xselection.selection = request.selection;
    e.xselection.target = request.target;
    e.xselection.property = property;
    e.xselection.time = request.time;
    XSendEvent(owner.display, request.requestor, False, NoEventMask, &e);
}

bool utf8_target(Atom target) { return target == owner.utf8 || target == owner.text_plain; }
// TEXT leaves the encoding to the owner; whoever asks for it rather than
// UTF8_STRING predates UTF-8 and reads STRING.
bool latin1_target(Atom target) { return target == XA_STRING || target == owner.text; }

// The property the answer goes into, or None when the target is not served.
Atom answer(const XSelectionRequestEvent& request) {
    // Clients of old name no property: the target is the property then.
    const Atom property = request.property ? request.property : request.target;
    Display* d = owner.display;
    const bool has_text = !owner.offer.text.empty();
    if (request.target == owner.targets) {
        std::vector<Atom> list{owner.targets, owner.timestamp};
        if (has_text)
            list.insert(list.end(), {owner.utf8, owner.text_plain, XA_STRING, owner.text});
        else if (!owner.offer.png.empty())
            list.push_back(owner.png);
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
        return property;
    }
    if (request.target == owner.timestamp) {
        long time = long(owner.owned_since);
        XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
        return property;
    }
    const std::vector<uint8_t>* data = nullptr;
    std::vector<uint8_t> text_bytes;
    Atom type = 0;
    if (has_text && utf8_target(request.target)) {
        text_bytes.assign(owner.offer.text.begin(), owner.offer.text.end());
        data = &text_bytes;
        type = owner.utf8;
    } else if (has_text && latin1_target(request.target)) {
        text_bytes.assign(owner.offer.latin1.begin(), owner.offer.latin1.end());
        data = &text_bytes;
        type = XA_STRING;
    } else if (!has_text && !owner.offer.png.empty() && request.target == owner.png) {
        data = &owner.offer.png;
        type = owner.png;
    } else {
        return None;
    }
    if (data->size() <= owner.chunk) {
        XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace, data->data(), int(data->size()));
        return property;
    }
    // Too large for one request: announce the size and send it in pieces as
    // the requestor deletes the property.
    XSelectInput(d, request.requestor, PropertyChangeMask);
    long size = long(data->size());
    XChangeProperty(d, request.requestor, property, owner.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    Transfer t;
    t.requestor = request.requestor;
    t.property = property;
    t.type = type;
    t.data = *data;
    owner.transfers.push_back(std::move(t));
    return property;
}

void next_piece(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return;
    for (auto it = owner.transfers.begin(); it != owner.transfers.end(); ++it) {
        if (it->requestor != event.window || it->property != event.atom) continue;
        const size_t n = std::min(owner.chunk, it->data.size() - it->sent);
        XChangeProperty(owner.display, it->requestor, it->property, it->type, 8, PropModeReplace,
                        it->data.data() + it->sent, int(n));
        it->sent += n;
        if (n == 0) {
            XSelectInput(owner.display, it->requestor, NoEventMask);
            owner.transfers.erase(it);
        }
        return;
    }
}

void serve(XEvent& e) {
    switch (e.type) {
        case SelectionRequest: {
            const XSelectionRequestEvent& request = e.xselectionrequest;
            reply(request, answer(request));
            break;
        }
        case PropertyNotify:
            if (e.xproperty.window != owner.window) next_piece(e.xproperty);
            break;
        default:
            break;
    }
}

// A requestor that goes away in the middle of a transfer makes our next
// request about its window fail: no reason to end the process, which is what
// Xlib's default handler would do. Its transfer simply never finishes.
void request_failed(Display*, const XErrorEvent&) {}
void connection_lost(Display*) { owner.lost.store(true); }

void owner_thread() {
    owner.display = platform_display_open();
    if (!owner.display) return;
    Display* d = owner.display;
    X11ErrorHandlers handlers;
    handlers.error = request_failed;
    handlers.connection_lost = connection_lost;
    x11_errors_route(d, handlers);
    owner.window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, owner.window, PropertyChangeMask);
    owner.clipboard = atom("CLIPBOARD");
    owner.targets = atom("TARGETS");
    owner.timestamp = atom("TIMESTAMP");
    owner.utf8 = atom("UTF8_STRING");
    owner.text_plain = atom("text/plain;charset=utf-8");
    owner.text = atom("TEXT");
    owner.png = atom("image/png");
    owner.incr = atom("INCR");
    owner.claim_time = atom("RUNTIME_CLIPBOARD_TIME");
    // Pieces well below the largest request, so each fits with room to spare.
    long largest = XExtendedMaxRequestSize(d);
    if (largest == 0) largest = XMaxRequestSize(d);
    owner.chunk = size_t(std::min<long>(largest * 4 / 2, 64 * 1024));
    pollfd watch[2] = {{ConnectionNumber(d), POLLIN, 0}, {owner.wake[0], POLLIN, 0}};
    while (!owner.lost.load()) {
        while (!owner.lost.load() && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            serve(e);
        }
        XFlush(d);
        if (poll(watch, 2, -1) < 0) continue;
        if (watch[1].revents & POLLIN) {
            char drained[64];
            (void)!read(owner.wake[0], drained, sizeof drained);
            bool fresh = false;
            {
                std::lock_guard<std::mutex> hold(owner.lock);
                if (owner.pending_new) {
                    owner.offer = std::move(owner.pending);
                    owner.pending_new = false;
                    fresh = true;
                }
            }
            if (fresh) owner.offer.latin1 = latin1_from_utf8(owner.offer.text);
            if (fresh && !owner.lost.load()) claim();
        }
    }
    x11_errors_forget(d);
}

}  // namespace

void platform_clipboard_offer(std::string text, std::vector<uint8_t> png) {
    std::lock_guard<std::mutex> hold(owner.lock);
    owner.pending = Offer{std::move(text), std::move(png), {}};
    owner.pending_new = true;
    if (!owner.started) {
        // Never blocking: a wake-up already waiting is as good as another.
        if (pipe2(owner.wake, O_NONBLOCK | O_CLOEXEC) != 0) return;
        owner.started = true;
        platform_thread_start(owner_thread);
    }
    (void)!write(owner.wake[1], "x", 1);
}
