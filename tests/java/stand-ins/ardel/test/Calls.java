package ardel.test;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/** What the stand-ins were called with, in order, for the tests to read back. */
public final class Calls {
    private Calls() {}

    private static final List<String> calls = new ArrayList<>();
    private static WeakReference<Object> tracked;

    public static synchronized void record(String call) { calls.add(call); }

    /** The calls since the last take, one a line; empties the list. */
    public static synchronized String take() {
        String out = String.join("\n", calls);
        calls.clear();
        return out;
    }

    /** A new object only a weak reference here keeps; collected() tells when it went. */
    public static Object makeTracked() {
        Object o = new Object();
        tracked = new WeakReference<>(o);
        return o;
    }

    /** A tracked object in a static field, for scripts, which read fields as handles. */
    public static Object pending;
    public static void makePending() { pending = makeTracked(); }
    public static void clearPending() { pending = null; }

    public static boolean collected() {
        for (int i = 0; i < 20 && tracked.get() != null; ++i) {
            System.gc();
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        return tracked.get() == null;
    }
}
