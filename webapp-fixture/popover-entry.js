window.addEventListener("blur", () => document.body.classList.add("idle"));
