# Shared by the scripts: installing, building the program and the demo, a virtual display.

build_program() {
    "scripts/install-deps.sh"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" --target Ordevo ordevo-demo
}

# Starts Xvfb on a free display, exports DISPLAY and stops it when the script ends.
start_virtual_display() {
    local n
    for n in $(shuf -i 90-599 -n 40); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}
