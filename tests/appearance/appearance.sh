#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real program under a private Xvfb in one desktop condition,
# takes a screenshot and measures it.
#
# Usage: appearance.sh --program GESTAVO --probe PROBE [condition...] CHECK...
# Conditions:
#   --palette light|light-gtk|dark|high-contrast
#   --fonts liberation|dejavu|nimbus|noto|freesans|urw-gothic|lato
#                      (a private fontconfig with only those files)
#   --dpi N          Xft.dpi through xrdb on a server started with -noreset
#   --scale F        device pixel ratio through QT_SCALE_FACTOR
#   --wm openbox     a window manager (frames, _NET_FRAME_EXTENTS)
#   --style NAME     a Qt style through QT_STYLE_OVERRIDE (fusion, windows)
#   --monitors SPEC  several monitors: an X server with the dummy video
#                    driver (RandR outputs) instead of Xvfb; SPEC lists
#                    WxH+X+Y, the primary one marked with a leading *,
#                    e.g. "1024x768+0+0,*1024x768+1024+0"; the outputs are
#                    named DUMMY0, DUMMY1, ... in that order
#   --screen-scales SPEC  a scale factor per monitor through
#                    QT_SCREEN_SCALE_FACTORS, e.g. "DUMMY0=1,DUMMY1=2" (the
#                    commas given to Qt as its semicolons)
#   --panel SIDE:THICKNESS[:N[:strut-only]]  a desktop panel (a dock window
#                    reserving its strip with _NET_WM_STRUT_PARTIAL, or with
#                    the older _NET_WM_STRUT only) along the left, right,
#                    top or bottom edge of monitor N of --monitors (the
#                    first is 0; without N, the primary or the one screen);
#                    may be given more than once; needs --panel-program
#                    and --wm. The older property reserves the whole edge of
#                    the screen, but the check counts a strip only on the
#                    panel's own monitor: give such a panel where its edge
#                    does not cross the primary, or on the primary.
#   --panel-program P  the panel (appearance_panel)
#   --shots DIR      keeps the screenshots and measured figures there
# Checks (each prints its figures; the exit status is 1 if any fails):
#   contrast   every text at least 4.5:1 against its background
#   fit        every text's extent inside its control and the window
#   arrows     the spin arrows' triangles scale evenly and stand out at 3:1
#   focus      the notes show the keyboard focus when Tab reaches them
#   lines      the calendar's grid lines stand out from its cells as in the
#              light standard palette (1.98:1 on week cells, 1.73:1 on the
#              header), to a hundredth
#   cells      every day number and day name of the calendar keeps its ink
#              2 logical pixels (the focus frame's width) or more inside its
#              cell's grid lines, and the selected day's highlight holds its
#              number whole
#   rings      every keyboard stop shows its focus: the pixels that change
#              by 3:1 or more as the focus comes hold a closed outline round
#              it (the calendar: round its selected day); no pixel changes
#              but on the stop and the next one and in their rings (none
#              round the calendar); each ring is 2 logical pixels wide, and
#              so is the calendar's frame inside its selected day, closed
#   inactive   a ring shows only while the window is active: the year
#              field's ring goes when another window takes the input focus
#              and comes back with it
#   error-box  the error box is centred over the main window
#   centred    the window, frame included, is centred on the primary
#              monitor's free area (the monitor less the panels on it) and
#              lies whole on it; where it is taller or wider than the area,
#              its top or left edge is the area's
set -euo pipefail

program= probe= palette=light fonts= dpi= scale= wm= shots= monitors= style= screen_scales= panel_program=
checks=() panels=()
while (($#)); do
  case $1 in
    --program) program=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --palette) palette=$2; shift 2 ;;
    --fonts) fonts=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    --monitors) monitors=$2; shift 2 ;;
    --style) style=$2; shift 2 ;;
    --screen-scales) screen_scales=$2; shift 2 ;;
    --panel) panels+=("$2"); shift 2 ;;
    --panel-program) panel_program=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    contrast|fit|arrows|lines|cells|focus|rings|inactive|error-box|centred) checks+=("$1"); shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -x "$program" ] && [ -x "$probe" ] || { echo "--program and --probe are needed" >&2; exit 2; }
[ -z "$shots" ] || mkdir -p "$shots"
# A panel's strip is reserved by the window manager, so a panel needs one.
((${#panels[@]} == 0)) || { [ -x "$panel_program" ] && [ -n "$wm" ]; } ||
  { echo "--panel needs --panel-program and --wm" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The server: -noreset keeps the resource database when the last client
# (xrdb) disconnects. Xvfb has one monitor; several come from an X server
# with the dummy video driver, whose sixteen RandR outputs are switched on
# and placed as asked, as a desk's monitors are.
if [ -n "$monitors" ]; then
  xorg=$(command -v Xorg || true)
  if [ -z "$xorg" ] || [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
    echo "SKIP: several monitors need Xorg and its dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)"
    exit 77
  fi
  cat >"$work/xorg.conf" <<CONF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
CONF
  "$xorg" -displayfd 3 -config "$work/xorg.conf" -configdir "$work" -logfile "$work/Xorg.log" -noreset \
    -nolisten tcp -novtswitch -sharevts 3>"$work/display" >"$work/Xvfb.log" 2>&1 &
else
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/Xvfb.log" 2>&1 &
fi
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
[ "$DISPLAY" != ":" ] || { echo "the X server did not start" >&2; cat "$work/Xvfb.log" >&2; exit 1; }

if [ -n "$monitors" ]; then
  # Each monitor on an output of its own, in a desktop that holds them all.
  args=() fw=0 fh=0 n=0
  IFS=, read -ra heads <<<"$monitors"
  for head in "${heads[@]}"; do
    primary=
    if [ "${head:0:1}" = '*' ]; then primary=--primary; head=${head:1}; fi
    IFS='x+' read -r w h x y <<<"$head"
    mode=${w}x${h}
    xrandr --newmode "$mode" 60 "$w" "$w" "$w" "$w" "$h" "$h" "$h" "$h" 2>/dev/null || true
    xrandr --addmode "DUMMY$n" "$mode"
    args+=(--output "DUMMY$n" --mode "$mode" --pos "${x}x${y}" $primary)
    fw=$((x + w > fw ? x + w : fw)); fh=$((y + h > fh ? y + h : fh)); n=$((n + 1))
  done
  xrandr --fb "${fw}x${fh}" "${args[@]}"
  xrandr --listmonitors
fi

# Each monitor's place, in the order of --monitors (or the one screen),
# and which one is the primary.
monitor_rects=() primary_index=0
if [ -n "$monitors" ]; then
  n=0
  for head in "${heads[@]}"; do
    if [ "${head:0:1}" = '*' ]; then primary_index=$n; head=${head:1}; fi
    IFS='x+' read -r w h x y <<<"$head"
    monitor_rects+=("$w $h $x $y"); n=$((n + 1))
  done
else
  monitor_rects+=("$(xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w, h, 0, 0}')")
fi

if [ -n "$dpi" ]; then printf 'Xft.dpi: %s\n' "$dpi" | xrdb -merge; fi

if [ "$wm" = openbox ]; then
  HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
fi

# The panels, each up and listed by the window manager before the program
# starts.
work_area() { xprop -root _NET_WORKAREA 2>/dev/null || true; }
for panel in "${panels[@]}"; do
  before=$(work_area)
  IFS=: read -r side thickness index only <<<"$panel"
  index=${index:-$primary_index}
  read -r w h x y <<<"${monitor_rects[$index]}"
  "$panel_program" "$side" "$thickness" "${w}x${h}+${x}+${y}" $only >"$work/panel.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do grep -q '^ready$' "$work/panel.out" && break; sleep 0.05; done
  grep -q '^ready$' "$work/panel.out" || { echo "the panel $panel did not come up:" >&2; cat "$work/panel.out" >&2; exit 1; }
  # The window manager lists the panel before it has counted the strip in
  # its work area, which Qt reads as the program starts; a strip on one
  # monitor of several need not change it at all.
  for _ in $(seq 20); do [ "$(work_area)" != "$before" ] && break; sleep 0.05; done
  echo "panel: $side, $thickness px, on monitor $index (${w}x${h}+${x}+${y})${only:+, $only}"
done

run_env=(env -u QT_QPA_PLATFORMTHEME -u GTK_THEME -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS
  -u QT_STYLE_OVERRIDE QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" HOME="$work" NO_AT_BRIDGE=1)
case $palette in
  light) ;;
  light-gtk) run_env+=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita) ;;
  dark) run_env+=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark) ;;
  high-contrast)
    # Qt 6.4's gtk3 theme knows light and dark only, not GTK's HighContrast
    # colours; qt6ct carries a palette of one's own, as a desktop without a
    # Qt theme of its own would set a high-contrast one.
    mkdir -p "$work/config/qt6ct"
    white=ffffffff black=ff000000
    colours="#$white, #$black, #$white, #ffc0c0c0, #ff808080, #ffa0a0a0, #$white, #$white, #$white, #$black, #$black, #$white, #ff1aebff, #$black, #ffffff00, #ffff00ff, #ff202020, #$black, #$black, #$white, #ffc0c0c0"
    printf '[ColorScheme]\nactive_colors=%s\ninactive_colors=%s\ndisabled_colors=%s\n' \
      "$colours" "$colours" "$colours" >"$work/config/qt6ct/high-contrast.conf"
    printf '[Appearance]\ncustom_palette=true\ncolor_scheme_path=%s\nstyle=Fusion\nstandard_dialogs=default\n' \
      "$work/config/qt6ct/high-contrast.conf" >"$work/config/qt6ct/qt6ct.conf"
    run_env+=(QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config") ;;
  *) echo "unknown palette $palette" >&2; exit 2 ;;
esac
[ -z "$scale" ] || run_env+=(QT_SCALE_FACTOR="$scale")
[ -z "$style" ] || run_env+=(QT_STYLE_OVERRIDE="$style")
[ -z "$screen_scales" ] || run_env+=(QT_SCREEN_SCALE_FACTORS="${screen_scales//,/;}")

# A fontconfig of its own, whose only directory links to the chosen files:
# a whole directory such as urw-base35 would let "Arial" match a dingbat.
# HOME is the private directory, so no user font is found either.
if [ -n "$fonts" ]; then
  mkdir -p "$work/fonts" "$work/fontcache"
  case $fonts in
    liberation) files=(/usr/share/fonts/truetype/liberation/Liberation{Sans,Serif}-*.ttf) ;;
    dejavu) files=(/usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,-Oblique,-BoldOblique}.ttf) ;;
    nimbus) files=(/usr/share/fonts/opentype/urw-base35/NimbusSans-{Regular,Bold,Italic,BoldItalic}.otf) ;;
    noto) files=(/usr/share/fonts/truetype/noto/NotoSans-{Regular,Bold,Italic,BoldItalic}.ttf) ;;
    freesans) files=(/usr/share/fonts/truetype/freefont/FreeSans{,Bold,Oblique,BoldOblique}.ttf) ;;
    lato) files=(/usr/share/fonts/truetype/lato/Lato-{Regular,Bold,Italic,BoldItalic}.ttf) ;;
    urw-gothic) files=(/usr/share/fonts/opentype/urw-base35/URWGothic-{Book,Demi,BookOblique,DemiOblique}.otf) ;;
    *) echo "unknown fonts $fonts" >&2; exit 2 ;;
  esac
  for f in "${files[@]}"; do
    [ -e "$f" ] || { echo "missing font file $f" >&2; exit 2; }
    ln -s "$f" "$work/fonts/"
  done
  cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$work/fonts</dir>
  <cachedir>$work/fontcache</cachedir>
  <!-- The system's rules (aliases such as Arial to Liberation Sans,
       hinting, antialiasing) without the system's font directories. -->
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
  run_env+=(FONTCONFIG_FILE="$work/fonts.conf")
fi

"${run_env[@]}" "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" --name '^Gestavo$' | head -n 1) || true
[ -n "$window" ] || { echo "no window; program said:" >&2; cat "$work/program.log" >&2; exit 1; }
sleep 0.8
import -window "$window" "$work/shot.png"

# The rectangles are the probe's; they hold for the screenshot only if
# both windows came out the same size. The probe's window, shown beside the
# program's, has been seen measured at twice its size now and then on a
# busy machine with a scale per monitor (while the window manager still
# placed it): it is measured again, up to three times. The program's own
# window is what the screenshot holds, measured once.
read -r sw sh < <(identify -format '%w %h\n' "$work/shot.png")
same_size=
for attempt in 1 2 3; do
  "${run_env[@]}" "$probe" layout >"$work/layout.txt" 2>"$work/probe.log" || {
    echo "the probe failed:" >&2; cat "$work/probe.log" >&2; exit 1; }
  read -r _ lw lh ratio < <(grep '^window ' "$work/layout.txt")
  if awk -v lw="$lw" -v lh="$lh" -v r="$ratio" -v sw="$sw" -v sh="$sh" \
      'BEGIN{d1=lw*r-sw; d2=lh*r-sh; exit !(d1*d1<=1 && d2*d2<=1)}'; then
    same_size=1
    break
  fi
  echo "the probe's window (${lw}x${lh} at $ratio) is not the program's (${sw}x${sh}) (try $attempt)" >&2
done
echo "condition: palette=$palette fonts=${fonts:-system} dpi=${dpi:-96} scale=${scale:-1} wm=${wm:-none} style=${style:-default}"
echo "window: ${lw}x${lh} at ratio $ratio; screenshot ${sw}x${sh}; $(grep '^info font' "$work/layout.txt")"
[ -n "$same_size" ] || exit 2

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The program's window is made the active one again: the probe's own
# window took the activation while it was shown, and an inactive window
# shows no focus.
activate() {
  if [ "$wm" = openbox ]; then xdotool windowactivate --sync "$window"; else xdotool windowfocus --sync "$window"; fi
  sleep 0.2
}

geometry() {  # absolute left top width height of a window
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}

for check in "${checks[@]}"; do
  case $check in
    contrast)
      "$probe" contrast "$work/shot.png" "$work/layout.txt" >"$work/contrast.txt"
      while read -r _ id ratio_ ink back; do
        if awk -v r="$ratio_" 'BEGIN{exit !(r < 4.5)}'; then fail "contrast $id $ratio_:1 (ink $ink on $back)"
        else echo "ok: contrast $id $ratio_:1 (ink $ink on $back)"; fi
      done <"$work/contrast.txt"
      ;;
    fit)
      while read -r _ id need have what; do
        if awk -v n="$need" -v h="$have" 'BEGIN{exit !(n > h)}'; then fail "fit $id needs $need, has $have ($what)"
        else echo "ok: fit $id $need <= $have ($what)"; fi
      done < <(grep '^fit ' "$work/layout.txt")
      grep '^info Memo' "$work/layout.txt" || true
      ;;
    arrows)
      "$probe" arrows "$work/shot.png" "$work/layout.txt" >"$work/arrows.txt"
      # A triangle's rows grow by the same amount from its tip to its base
      # (at a whole ratio each row repeats as often as the others); an image
      # scaled by 1.5 without smoothing repeats some rows and not others.
      while read -r _ id rows; do
        verdict=$(awk -v rows="$rows" 'BEGIN{n=split(rows,r," "); if(n<3){print "no triangle"; exit}
          runs=0; for(i=1;i<=n;i++){ if(i==1||(r[i]-r[i-1])^2>0.09){runs++; v[runs]=r[i]; len[runs]=0} len[runs]++ }
          if(runs<3){print "no triangle"; exit}
          for(k=2;k<=runs;k++){d=v[k]-v[k-1]; if(d<0)d=-d; if(k==2||d<lo)lo=d; if(k==2||d>hi)hi=d}
          for(k=2;k<=runs;k++) if(len[k]!=len[1]) uneven=1
          if(uneven||hi-lo>0.75) print "uneven rows (steps " lo "-" hi ")"; else print "even"}')
        if [ "$verdict" = even ]; then echo "ok: arrow $id rows $rows"; else fail "arrow $id $verdict (rows $rows)"; fi
      done < <(grep '^arrow ' "$work/arrows.txt")
      # A graphic that carries meaning reads at 3:1 against what is around it.
      while read -r _ id ratio_; do
        if awk -v r="$ratio_" 'BEGIN{exit !(r < 3)}'; then fail "arrow $id contrast $ratio_:1"
        else echo "ok: arrow $id contrast $ratio_:1"; fi
      done < <(grep '^arrow-contrast ' "$work/arrows.txt")
      ;;
    focus)
      read -r mx my mw mh < <(awk '$1=="text" && $2=="Memo1"{print $3, $4, $5, $6}' "$work/layout.txt")
      crop() { import -window "$window" -crop "$(awk -v r="$ratio" -v w="$mw" -v h="$mh" -v x="$mx" -v y="$my" \
        'BEGIN{printf "%dx%d+%d+%d", (w+8)*r, (h+8)*r, (x-4)*r, (y-4)*r}')" +repage "$1"; }
      crop "$work/memo-before.png"
      # The notes are the seventh stop; the calendar has the focus at start.
      # The keys are typed as a user types them, into the active window.
      activate
      xdotool key Tab Tab Tab Tab Tab Tab
      changed=0
      for i in 1 2 3 4; do
        sleep 0.35
        crop "$work/memo-after-$i.png"
        diff=$(compare -metric AE "$work/memo-before.png" "$work/memo-after-$i.png" null: 2>&1 || true)
        echo "memo pixels changed by the focus (shot $i): $diff"
        [ "${diff%% *}" != 0 ] && changed=1
      done
      [ -n "$shots" ] && cp "$work/memo-before.png" "$work/memo-after-1.png" "$shots/" 2>/dev/null || true
      if ((changed)); then echo "ok: the notes show the focus"; else fail "the notes look the same with the focus"; fi
      ;;
    lines)
      "$probe" lines "$work/shot.png" "$work/layout.txt" >"$work/lines.txt"
      while read -r _ id ratio_ line cell; do
        case $id in *.header) least=1.73 ;; *) least=1.98 ;; esac
        if awk -v r="$ratio_" -v l="$least" 'BEGIN{exit !(r < l)}'; then fail "grid line $id $ratio_:1 (line $line on $cell), less than $least"
        else echo "ok: grid line $id $ratio_:1 (line $line on $cell)"; fi
      done <"$work/lines.txt"
      [ -s "$work/lines.txt" ] || fail "no grid line measured"
      ;;
    cells)
      # With the focus on the next stop, so that the selected day shows
      # its highlight without the focus frame.
      activate
      xdotool key Tab
      sleep 0.35
      import -window "$window" "$work/cells.png"
      xdotool key shift+Tab
      sleep 0.35
      "$probe" cells "$work/cells.png" "$work/layout.txt" >"$work/cells.txt"
      while read -r _ id margin need verdict highlight; do
        if [ "$verdict" != ok ]; then fail "calendar cell $id: ink $margin from its edges (L,T,R,B), needs $need ($verdict)"
        else echo "ok: calendar cell $id ink $margin from its edges, needs $need"; fi
        if [ -n "${highlight:-}" ]; then
          if awk -v h="${highlight#highlight=}" 'BEGIN{exit !(h < 1.5)}'; then fail "calendar cell $id: no highlight ($highlight)"
          else echo "ok: calendar cell $id selected, $highlight against the days"; fi
        fi
      done <"$work/cells.txt"
      [ -s "$work/cells.txt" ] || fail "no calendar cell measured"
      grep '^info day' "$work/layout.txt" || true
      [ -z "$shots" ] || cp "$work/cells.png" "$work/cells.txt" "$shots/"
      ;;
    rings)
      # Each keyboard stop in the order Tab takes them, the calendar first
      # (it has the focus at start). Stop k is photographed with the focus
      # and again once Tab has taken the focus on to the next stop.
      stops=(day year month cycle_length CmbRef Due_date Memo1)
      activate
      import -window "$window" "$work/stop-0.png"
      for i in $(seq 1 ${#stops[@]}); do
        xdotool key Tab
        sleep 0.35
        import -window "$window" "$work/stop-$i.png"
      done
      for i in "${!stops[@]}"; do
        id=${stops[$i]}
        result=$("$probe" focus-ring "$work/stop-$i.png" "$work/stop-$((i + 1)).png" "$work/layout.txt" "$id") ||
          { fail "focus ring $id could not be measured"; continue; }
        case $result in
          "ring $id whole "*) echo "ok: focus of $id shows: $result" ;;
          *) fail "focus of $id: $result" ;;
        esac
        # Nothing else changes as the focus goes from this stop to the next
        # (the calendar gets no ring round itself), and the ring is two
        # logical pixels wide.
        next=${stops[$(((i + 1) % ${#stops[@]}))]}
        result=$("$probe" focus-place "$work/stop-$i.png" "$work/stop-$((i + 1)).png" "$work/layout.txt" "$id" "$next") ||
          { fail "focus place of $id could not be measured"; continue; }
        case $result in
          "place $id clean"*" ok") echo "ok: focus of $id changes only its place: $result" ;;
          *) fail "focus of $id from $id to $next: $result" ;;
        esac
      done
      [ -z "$shots" ] || cp "$work"/stop-*.png "$shots/"
      ;;
    inactive)
      # The calendar has the focus at start and no ring round it: the shot
      # without any ring. Tab takes the focus on to the year field.
      activate
      import -window "$window" "$work/no-ring.png"
      xdotool key Tab
      sleep 0.35
      import -window "$window" "$work/active.png"
      # Another program's window, in a corner clear of ours, takes the
      # input focus.
      xmessage -geometry +0+0 -title Other other >/dev/null 2>&1 &
      pids+=($!)
      other=$(timeout 10 xdotool search --sync --onlyvisible --name '^Other$' | head -n 1) || true
      if [ -z "$other" ]; then fail "no other window to take the focus"; continue; fi
      if [ "$wm" = openbox ]; then xdotool windowactivate --sync "$other"; else xdotool windowfocus --sync "$other"; fi
      sleep 0.5
      import -window "$window" "$work/inactive.png"
      activate
      sleep 0.35
      import -window "$window" "$work/active-again.png"
      [ -z "$shots" ] || cp "$work"/no-ring.png "$work"/active.png "$work"/inactive.png "$work"/active-again.png "$shots/"
      for shot in active inactive active-again; do
        result=$("$probe" no-ring "$work/$shot.png" "$work/no-ring.png" "$work/layout.txt" year) ||
          { fail "the ring of year could not be measured ($shot)"; continue; }
        case $shot:$result in
          active:"no-ring year ringed "*|active-again:"no-ring year ringed "*|inactive:"no-ring year clear "*)
            echo "ok: $shot window: $result" ;;
          *) fail "$shot window: $result" ;;
        esac
      done
      ;;
    error-box)
      read -r wx wy ww wh < <(geometry "$window")
      # A fifth digit in the year field asks for a year past 9999.
      activate
      xdotool key Tab End 0
      box=
      for _ in $(seq 100); do
        box=$(xdotool search --onlyvisible --pid "$app" --name '^Gestavo$' 2>/dev/null | grep -vx "$window" | head -n 1) || true
        [ -n "$box" ] && break
        sleep 0.1
      done
      if [ -z "$box" ]; then fail "no error box appeared"; continue; fi
      sleep 0.5
      read -r bx by bw bh < <(geometry "$box")
      [ -n "$shots" ] && import -window root "$shots/error-box.png" 2>/dev/null || true
      dx=$(( (bx + bw / 2) - (wx + ww / 2) )); dy=$(( (by + bh / 2) - (wy + wh / 2) ))
      echo "main window ${ww}x${wh}+${wx}+${wy}; error box ${bw}x${bh}+${bx}+${by}; centre offset ${dx},${dy}"
      if ((dx * dx + dy * dy <= 8 * 8)); then echo "ok: error box centred over the main window"
      else fail "error box centre is ${dx},${dy} px from the main window's"; fi
      ;;
    centred)
      read -r wx wy ww wh < <(geometry "$window")
      extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
      read -r el er et eb <<<"${extents:-0 0 0 0}"
      # The primary monitor's free area: the monitor less the strip of each
      # panel on it (a panel on another monitor takes none of it).
      read -r rw rh rx ry <<<"${monitor_rects[$primary_index]}"
      fx=$rx fy=$ry fw=$rw fh=$rh
      for panel in "${panels[@]}"; do
        IFS=: read -r side thickness index _ <<<"$panel"
        [ "${index:-$primary_index}" = "$primary_index" ] || continue
        case $side in
          left) fx=$((fx + thickness)); fw=$((fw - thickness)) ;;
          right) fw=$((fw - thickness)) ;;
          top) fy=$((fy + thickness)); fh=$((fh - thickness)) ;;
          bottom) fh=$((fh - thickness)) ;;
        esac
      done
      ox=$((wx - el)); oy=$((wy - et)); ow=$((ww + el + er)); oh=$((wh + et + eb))
      # Centred where it fits; where it is wider or taller than the area,
      # its left or top edge is the area's, so that the title bar stays on it.
      ex=$((fx + (fw > ow ? (fw - ow) / 2 : 0))); ey=$((fy + (fh > oh ? (fh - oh) / 2 : 0)))
      [ -n "$shots" ] && import -window root "$shots/screen.png" 2>/dev/null || true
      offset=$(awk -v ox="$ox" -v oy="$oy" -v ow="$ow" -v oh="$oh" -v fx="$fx" -v fy="$fy" -v fw="$fw" -v fh="$fh" \
        'BEGIN{printf "%+.1f,%+.1f", ox + ow / 2 - (fx + fw / 2), oy + oh / 2 - (fy + fh / 2)}')
      echo "primary monitor ${rw}x${rh}+${rx}+${ry}; free area ${fw}x${fh}+${fx}+${fy}; frame extents l=$el r=$er t=$et b=$eb; outer ${ow}x${oh}+${ox}+${oy}; centre offset $offset; centred would be +${ex}+${ey}"
      if (( ox - ex <= 1 && ex - ox <= 1 && oy - ey <= 1 && ey - oy <= 1 )); then echo "ok: window centred on the primary monitor's free area, frame included"
      else fail "window's outer frame at +${ox}+${oy}, centred on the primary monitor's free area is +${ex}+${ey}"; fi
      if (( ox >= fx && oy >= fy && (ow > fw || ox + ow <= fx + fw) && (oh > fh || oy + oh <= fy + fh) )); then
        echo "ok: window whole on the primary monitor's free area"
      else fail "window ${ow}x${oh}+${ox}+${oy} not whole on the primary monitor's free area ${fw}x${fh}+${fx}+${fy}"; fi
      ;;
  esac
done

if [ -n "$shots" ]; then
  cp "$work/shot.png" "$shots/window.png"
  cp "$work/layout.txt" "$shots/layout.txt"
  [ -e "$work/contrast.txt" ] && cp "$work/contrast.txt" "$shots/"
  [ -e "$work/arrows.txt" ] && cp "$work/arrows.txt" "$shots/"
fi
exit "$failed"
