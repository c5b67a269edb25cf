/*
 * Turns short text tokens into behaviours and decides which one the next request gets.
 * LerComportamento reads a single token; Programar and Misturar use it to fill the queues and the
 * weighted mixes, both keyed by service. Proximo takes from them: a queued behaviour is used up, a
 * mix stays in force until it is replaced or cleared.
 */
#include "Comportamentos.h"

namespace Kestro::Teste::Simulador {

bool ServicoValido(const QString& s) {
    static const QStringList validos{QStringLiteral("status"),   QStringLiteral("autorizacao"),
                                     QStringLiteral("retautorizacao"), QStringLiteral("consulta"),
                                     QStringLiteral("inutilizacao"),   QStringLiteral("evento"),
                                     QStringLiteral("*")};
    return validos.contains(s);
}

// Ignores case and surrounding blanks. The result starts from a fresh TComportamento, so nothing
// of an earlier token remains; when it returns false, the contents of `c` are not to be used.
bool LerComportamento(const QString& token, TComportamento& c) {
    const QString t = token.trimmed().toLower();
    c = TComportamento{};
    bool ok = false;
    if (t == u"normal") return true;
    // The assignment yields true, so it sets the flag and reports success at once.
    if (t == u"fechar") return c.Fechar = true;
    if (t == u"descartar") return c.Descartar = true;
    if (t == u"http500") return c.Http500 = true;
    if (t.startsWith(u"atraso-")) {
        c.AtrasoMs = t.mid(7).toInt(&ok);
        return ok && c.AtrasoMs >= 0;
    }
    const int cStat = t.toInt(&ok);
    if (!ok || cStat < 100 || cStat > 999) return false;
    // 100 is stored as 0 so that the rules still judge the request, instead of the code being
    // forced as an answer.
    c.CStat = cStat == 100 ? 0 : cStat;
    return true;
}

bool TProgramacao::Programar(const QString& servico, const QString& tokens, QString& erro) {
    if (!ServicoValido(servico)) {
        erro = QStringLiteral("serviço desconhecido: ") + servico;
        return false;
    }
    // Tokens gather here first, so one bad token leaves the service's queue as it was: "108,xyz"
    // adds nothing.
    std::deque<TComportamento> novos;
    for (const QString& t : tokens.split(u',', Qt::SkipEmptyParts)) {
        TComportamento c;
        if (!LerComportamento(t, c)) {
            erro = QStringLiteral("comportamento desconhecido: ") + t.trimmed();
            return false;
        }
        novos.push_back(c);
    }
    auto& fila = FFilas[servico];
    fila.insert(fila.end(), novos.begin(), novos.end());
    return true;
}

bool TProgramacao::Misturar(const QString& servico, const QString& pesos, QString& erro) {
    if (!ServicoValido(servico)) {
        erro = QStringLiteral("serviço desconhecido: ") + servico;
        return false;
    }
    std::vector<std::pair<TComportamento, int>> mistura;
    for (const QString& item : pesos.split(u',', Qt::SkipEmptyParts)) {
        const QString token = item.section(u'*', 0, 0);
        bool ok = true;
        // A token without "*" weighs 1. Weight 0 is accepted and is never drawn.
        const int peso = item.contains(u'*') ? item.section(u'*', 1).trimmed().toInt(&ok) : 1;
        TComportamento c;
        if (!ok || peso < 0 || !LerComportamento(token, c)) {
            erro = QStringLiteral("item de mistura inválido: ") + item.trimmed();
            return false;
        }
        mistura.emplace_back(c, peso);
    }
    // An empty text removes the service's mix, after which the "*" mix can apply to it.
    if (mistura.empty()) FMisturas.erase(servico);
    else FMisturas[servico] = std::move(mistura);
    return true;
}

// The generator is left alone, so draws go on from where they were; call Semente to repeat a run.
void TProgramacao::Limpar() {
    FFilas.clear();
    FMisturas.clear();
}

// Counts the service's own queue only, not what waits under "*".
int TProgramacao::Restantes(const QString& servico) const {
    auto it = FFilas.find(servico);
    return it == FFilas.end() ? 0 : int(it->second.size());
}

bool TProgramacao::Proximo(const QString& servico, TComportamento& c) {
    // Both queues are tried before any mix, so an entry queued under "*" wins over the service's
    // own mix.
    for (const QString& s : {servico, QStringLiteral("*")}) {
        auto it = FFilas.find(s);
        if (it != FFilas.end() && !it->second.empty()) {
            c = it->second.front();
            it->second.pop_front();
            return true;
        }
    }
    for (const QString& s : {servico, QStringLiteral("*")}) {
        auto it = FMisturas.find(s);
        if (it == FMisturas.end()) continue;
        int total = 0;
        for (const auto& [comp, peso] : it->second) total += peso;
        // With every weight at 0 there is nothing to draw, and the range 0 to -1 would be invalid
        // for the distribution.
        if (total <= 0) continue;
        // Walks the weights until the draw falls inside one. With "normal*9,108*1" the draw is 0
        // to 9: 0 to 8 pick normal, while 9 is not below 9, becomes 0 and picks 108, one request
        // in ten on average.
        int sorteio = std::uniform_int_distribution<int>(0, total - 1)(FGerador);
        for (const auto& [comp, peso] : it->second) {
            if (sorteio < peso) {
                c = comp;
                return true;
            }
            sorteio -= peso;
        }
    }
    return false;
}

} // namespace Kestro::Teste::Simulador
