package ardel.test;

/** Which overload a script value picks, and how values arrive. */
public final class Overloads {
    private Overloads() {}

    public static String pick(int v) { return "int " + v; }
    public static String pick(long v) { return "long " + v; }
    public static String pick(double v) { return "double " + v; }
    public static String pick(boolean v) { return "boolean " + v; }
    public static String pick(String v) { return "String " + v; }
    public static String pick(Object v) { return "Object " + v.getClass().getName(); }
    public static String pick(String a, int b) { return "String,int " + a + "," + b; }
    public static String pick(int a, String b) { return "int,String " + a + "," + b; }

    public static String boxed(Object v) { return v.getClass().getSimpleName() + " " + v; }
    public static String floats(float f, short s, byte b) { return f + " " + s + " " + b; }

    public static String echo(String s) { return s; }
    public static int length(String s) { return s.length(); }
    public static String nothing() { return null; }
    public static void fail(String why) { throw new IllegalStateException(why); }

    public static int counter = 42;
    public static final Object shared = new Label("shared");
    private static String secret = "hidden";

    /** An object with an instance field, a static field and a method. */
    public static final class Label {
        public String text;
        public static String kind = "label";
        public Label(String text) { this.text = text; }
        public String shout(int times) {
            StringBuilder b = new StringBuilder();
            for (int i = 0; i < times; ++i) b.append(text.toUpperCase());
            return b.toString();
        }
        @Override public String toString() { return "Label(" + text + ")"; }
    }
}
