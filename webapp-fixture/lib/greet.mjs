export function greet(title) {
  return title + " ready";
}
