import { greet } from "./lib/greet.mjs";
document.title = greet(document.title);
//# sourceMappingURL=app-entry.js.map
