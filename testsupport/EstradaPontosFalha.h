#pragma once
// Kills a road at every crash point it passes, in turn. For one road (a
// helper program of the test build, its settling, its invariants against the
// peers' own records) the driver runs it once listing its points, then once
// per pass of each listed point: killed there, a fresh start over what the
// dead process left (its start-up recovery, then scheduler rounds until two
// rounds change nothing, within a printed limit), the state it stops in
// ended by its way out, then the invariants. It knows nothing of the road's
// steps beyond the listing: a point added later is killed by the next run.
//
// A way out is a road too. In a world that can be taken over by a fresh
// process (`Descricao`, and the road's `retomar`), the driver takes each way
// out in a process of its own (this test run again, KESTRO_ESTRADA_SAIDA
// naming the request): once to its end, listing its points, and then, for
// each state and each different listing (and, in the whole matrix, from each
// point of the road that stops there), once killed at each of its passes;
// the start after that second kill is settled and ended like any other (its
// state's way out again), then judged the same way.
//
// Which passes run: every one when the road runs whole (the roads CI always
// runs whole, or KESTRO_PONTOS_FALHA_MATRIZ=1), otherwise a sample drawn from
// a seed (KESTRO_PONTOS_FALHA_SEMENTE, else the source tree's commit),
// printed so that a failure is reproduced by its seed; a way out's passes
// the same way.
// KESTRO_PONTOS_FALHA_TABELA=file appends "road<TAB>point<TAB>outcome" lines
// (a way out's kill as "point > way-out point").
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "testsupport/TesteUtil.h"

namespace Kestro::Teste {

// The world of one run of a road: its peers, its database, its files.
class IMundoEstrada {
public:
    virtual ~IMundoEstrada() = default;
    // Runs the road's helper program killed at `ponto` ("name:n"); an empty
    // `ponto` runs it to its end, listing its points.
    virtual TExecucaoArmada Percorrer(const QString& ponto) = 0;
    // A fresh process over what the dead one left, with its start-up recovery.
    virtual void Reiniciar() = 0;
    // One scheduler round; what the peers' and the program's records hold
    // after it (two equal answers in a row: the round changed nothing).
    virtual QString Rodada() = 0;
    // The state the road stopped in, as a person is told of it (an
    // intervention row, a start-up notice, a panel entry); empty when the
    // road finished by itself.
    virtual QString Estado() = 0;
    // Each invariant the peers' own records break, by name.
    virtual QStringList Invariantes() = 0;
    // Each end the customer or the shop did not want, read from the peers'
    // records once the pass is over (an authorised sale cancelled, a refund
    // or a charge the acquirer does not hold, a confirmed charge without its
    // NFC-e, a confirmed operation whose copies cannot be printed); the
    // driver reports each as "fim errado: ...".
    virtual QStringList FinsErrados() { return {}; }
    // What a fresh process needs to take this world over (its folders, its
    // peers' addresses, the ids of what it made); empty: its ways out run in
    // this process, never killed.
    virtual QJsonObject Descricao() { return {}; }
    // Lets go of what one process at a time may hold (an embedded database)
    // before another process takes the world over.
    virtual void SoltarMundo() {}
};

// One way out: the state, the window action or module call that ends it, the
// evidence the person taking it gives, and the end it gives with the check of
// that end against the peers' records (each mismatch named; none when the end
// is the one stated). A way out taken without both fails its pass.
template <class TMundo>
struct TSaidaEstado {
    TSaidaEstado(QString estado, QString acao, QString evidencia, std::function<void(TMundo&)> tomar,
                 QString fim = {}, std::function<QStringList(TMundo&)> conferirFim = {})
        : Estado(std::move(estado)), Acao(std::move(acao)), Evidencia(std::move(evidencia)),
          Tomar(std::move(tomar)), Fim(std::move(fim)), ConferirFim(std::move(conferirFim)) {}
    QString Estado;
    QString Acao;
    QString Evidencia;
    std::function<void(TMundo&)> Tomar;
    QString Fim;
    std::function<QStringList(TMundo&)> ConferirFim;
};

struct TDesfechoPonto {
    QString Ponto;    // "name:n"
    QString Desfecho; // "concluida", or "<state> -> <action>"
    QStringList Falhas;
};

// Every pass of every point in a listing, as "name:n".
QStringList PassagensDaListagem(const QStringList& listados);
// Whether the whole matrix was asked for.
bool MatrizInteira();
// The seed of this run's sample (printed once).
quint32 SementePontosFalha();
// The passes this run kills: all of them when the road runs whole, else a
// sample of `amostra` drawn from the seed and the road's name.
QStringList EscolherPassagens(const QString& estrada, const QStringList& passagens, bool inteira, int amostra = 3);
// Prints the outcome and appends it to the table file.
void RegistrarDesfecho(const QString& estrada, const TDesfechoPonto& d);
// A test failure for each fault of a pass.
void ExigirSemFalhas(const std::vector<TDesfechoPonto>& desfechos);
// How long a settling may take.
inline constexpr qint64 LimiteAssentarMs = 60000;

namespace Detalhe {
// Restarts and runs rounds until two change nothing; a fault when the limit passes first.
QString Assentar(IMundoEstrada& mundo, bool reiniciar = true);
// In a process the driver started to take a way out of `estrada`: the
// world's description and the state; empty elsewhere.
QJsonObject PedidoDeSaida(const QString& estrada);
// Reports the end of the way out in that process (empty `falha`: it ended).
void RelatarSaida(const QString& falha);
// Takes the way out of `estado` in a fresh process over the world (released
// first), killed at `ponto` ("name:n"; empty: to its end, listing).
TExecucaoArmada TomarEmProcesso(IMundoEstrada& mundo, const QString& estrada, const QString& estado,
                                const QString& ponto);
// Whether that process ended its way out; the fault, empty when it did.
QString FalhaDaSaida(const TExecucaoArmada& r);
QString NomeDoEstado(IMundoEstrada& mundo, QStringList& falhas);
// Runs a way out; the message of what it raised, empty when nothing.
QString Tomar(const std::function<void()>& acao);
// The world's wrong ends and, after a way out, its entry's check, each as
// "fim errado: ..."; a way out without its end is a fault too.
QStringList FinsErrados(IMundoEstrada& mundo, const QString& fim, const std::function<QStringList()>& conferir,
                        bool saidaTomada);
void AnunciarEstrada(const QString& estrada, int listados, int escolhidos);
} // namespace Detalhe

// Runs `estrada` as described above with fresh worlds from `criar`; returns
// one outcome per pass killed. `retomar` makes a world over another
// process's description (what `Descricao` gave): with it the ways out are
// killed too.
template <class TMundo>
std::vector<TDesfechoPonto>
PercorrerEmCadaPonto(const QString& estrada, const std::function<std::unique_ptr<TMundo>()>& criar,
                     const std::vector<TSaidaEstado<TMundo>>& saidas, bool inteira,
                     const std::function<std::unique_ptr<TMundo>(const QJsonObject&)>& retomar = {}) {
    const auto saidaDe = [&](const QString& estado) -> const TSaidaEstado<TMundo>* {
        const auto s = std::find_if(saidas.begin(), saidas.end(),
                                    [&](const TSaidaEstado<TMundo>& x) { return x.Estado == estado; });
        return s == saidas.end() ? nullptr : &*s;
    };
    // In the process that takes a way out: the world taken over, started, its round, the way out.
    if (const QJsonObject pedido = Detalhe::PedidoDeSaida(estrada); !pedido.isEmpty()) {
        const QString estado = pedido.value(QStringLiteral("estado")).toString();
        const TSaidaEstado<TMundo>* saida = saidaDe(estado);
        if (!saida || !retomar) {
            Detalhe::RelatarSaida(QStringLiteral("sem saida para ") + estado);
            return {};
        }
        Detalhe::RelatarSaida(Detalhe::Tomar([&] {
            std::unique_ptr<TMundo> mundo = retomar(pedido.value(QStringLiteral("mundo")).toObject());
            mundo->Reiniciar();
            (void)mundo->Rodada();
            saida->Tomar(*mundo);
        }));
        return {};
    }

    std::vector<TDesfechoPonto> desfechos;
    // Takes the way out of `estado` (in a process of its own where the world can be taken over, killed at
    // `ponto` when named), settles what it left; its listing in `pontosSaida`. False when it was killed.
    const auto tomarSaida = [&](TMundo& mundo, const TSaidaEstado<TMundo>& saida, const QString& ponto,
                                TDesfechoPonto& d, QStringList* pontosSaida) {
        const bool emProcesso = retomar && !mundo.Descricao().isEmpty();
        if (!emProcesso) {
            if (const QString falha = Detalhe::Tomar([&] { saida.Tomar(mundo); }); !falha.isEmpty())
                d.Falhas << QStringLiteral("a saida '%1' falhou: %2").arg(saida.Acao, falha);
            if (const QString falha = Detalhe::Assentar(mundo, false); !falha.isEmpty()) d.Falhas << falha;
            return true;
        }
        const TExecucaoArmada r = Detalhe::TomarEmProcesso(mundo, estrada, saida.Estado, ponto);
        if (pontosSaida) *pontosSaida = r.Pontos;
        const bool morta = !ponto.isEmpty() && r.Morto;
        if (!ponto.isEmpty() && !morta)
            d.Falhas
                << QStringLiteral("a saida '%1' nao morreu em %2: %3").arg(saida.Acao, ponto, Detalhe::FalhaDaSaida(r));
        else if (ponto.isEmpty())
            if (const QString falha = Detalhe::FalhaDaSaida(r); !falha.isEmpty())
                d.Falhas << QStringLiteral("a saida '%1' falhou: %2").arg(saida.Acao, falha);
        if (const QString falha = Detalhe::Assentar(mundo); !falha.isEmpty()) d.Falhas << falha;
        return !morta;
    };
    // Ends the state the world stopped in by its way out and judges that end; the outcome's text.
    const auto encerrar = [&](TMundo& mundo, const QString& estado, TDesfechoPonto& d,
                              QStringList* pontosSaida = nullptr) -> QString {
        if (estado.isEmpty()) {
            d.Falhas << Detalhe::FinsErrados(mundo, QString(), {}, false);
            return QStringLiteral("concluida");
        }
        const TSaidaEstado<TMundo>* saida = saidaDe(estado);
        if (!saida) {
            d.Falhas << QStringLiteral("estado sem saida: ") + estado;
            return estado + QStringLiteral(" -> (sem saida)");
        }
        (void)tomarSaida(mundo, *saida, QString(), d, pontosSaida);
        if (const QString depois = Detalhe::NomeDoEstado(mundo, d.Falhas); !depois.isEmpty())
            d.Falhas << QStringLiteral("a saida '%1' deixou %2").arg(saida->Acao, depois);
        std::function<QStringList()> conferir;
        if (saida->ConferirFim) conferir = [&] { return saida->ConferirFim(mundo); };
        d.Falhas << Detalhe::FinsErrados(mundo, saida->Fim, conferir, true);
        return estado + QStringLiteral(" -> ") + saida->Acao;
    };

    QStringList listados;
    {
        std::unique_ptr<TMundo> mundo = criar();
        TDesfechoPonto d{QStringLiteral("(nenhum)"), QStringLiteral("concluida"), {}};
        const TExecucaoArmada r = mundo->Percorrer(QString());
        listados = r.Pontos;
        if (r.Quebrou) d.Falhas << QStringLiteral("a estrada inteira terminou por sinal: ") + QString::fromUtf8(r.Saida);
        if (const QString falha = Detalhe::Assentar(*mundo); !falha.isEmpty()) d.Falhas << falha;
        if (const QString estado = mundo->Estado(); !estado.isEmpty())
            d.Falhas << QStringLiteral("a estrada inteira parou em ") + estado;
        d.Falhas << Detalhe::FinsErrados(*mundo, QString(), {}, false);
        d.Falhas << mundo->Invariantes();
        RegistrarDesfecho(estrada, d);
        desfechos.push_back(d);
    }
    const QStringList passagens = PassagensDaListagem(listados);
    const QStringList escolhidas = EscolherPassagens(estrada, passagens, inteira);
    Detalhe::AnunciarEstrada(estrada, static_cast<int>(passagens.size()), static_cast<int>(escolhidas.size()));
    // Each state's way out with each different listing of its points, from the first pass that showed it.
    struct TSaidaListada {
        QString Passagem, Estado;
        QStringList Pontos;
    };
    std::vector<TSaidaListada> listadas;
    for (const QString& passagem : escolhidas) {
        TDesfechoPonto d{passagem, QString(), {}};
        std::unique_ptr<TMundo> mundo = criar();
        const TExecucaoArmada r = mundo->Percorrer(passagem);
        if (!r.Morto) {
            d.Desfecho = QStringLiteral("nao alcancado");
            d.Falhas << QStringLiteral("nao morreu em ") + passagem + QStringLiteral(": ") + QString::fromUtf8(r.Saida);
        } else {
            if (const QString falha = Detalhe::Assentar(*mundo); !falha.isEmpty()) d.Falhas << falha;
            const QString estado = Detalhe::NomeDoEstado(*mundo, d.Falhas);
            QStringList pontosSaida;
            d.Desfecho = encerrar(*mundo, estado, d, &pontosSaida);
            // The whole matrix also kills it from each point of the road that stops there.
            const auto mesma = [&](const TSaidaListada& l) {
                return l.Estado == estado && l.Pontos == pontosSaida &&
                       (!MatrizInteira() || l.Passagem.section(u':', 0, 0) == passagem.section(u':', 0, 0));
            };
            if (!pontosSaida.isEmpty() && std::none_of(listadas.begin(), listadas.end(), mesma))
                listadas.push_back({passagem, estado, pontosSaida});
            d.Falhas << mundo->Invariantes();
        }
        RegistrarDesfecho(estrada, d);
        desfechos.push_back(d);
    }
    // Every way out killed at its passes: the road killed at its pass again, the way out killed, the start
    // after it settled and its state ended by its way out.
    for (const TSaidaListada& l : listadas) {
        const TSaidaEstado<TMundo>& saida = *saidaDe(l.Estado);
        const QStringList passagensSaida = PassagensDaListagem(l.Pontos);
        const QStringList mortas =
            EscolherPassagens(estrada + u'>' + l.Estado + u'>' + l.Passagem, passagensSaida, inteira);
        Detalhe::AnunciarEstrada(estrada + QStringLiteral(" > ") + saida.Acao, static_cast<int>(passagensSaida.size()),
                                 static_cast<int>(mortas.size()));
        for (const QString& ponto : mortas) {
            TDesfechoPonto d{l.Passagem + QStringLiteral(" > ") + ponto, QString(), {}};
            std::unique_ptr<TMundo> mundo = criar();
            const TExecucaoArmada r = mundo->Percorrer(l.Passagem);
            if (!r.Morto) {
                d.Desfecho = QStringLiteral("nao alcancado");
                d.Falhas << QStringLiteral("nao morreu em ") + l.Passagem;
            } else if (const QString falha = Detalhe::Assentar(*mundo); !falha.isEmpty()) {
                d.Desfecho = QStringLiteral("nao assentou");
                d.Falhas << falha;
            } else if (const QString estado = Detalhe::NomeDoEstado(*mundo, d.Falhas); estado != l.Estado) {
                d.Desfecho = QStringLiteral("outro estado");
                d.Falhas << QStringLiteral("a passagem parou em '%1', nao em '%2'").arg(estado, l.Estado);
            } else {
                const bool concluiu = tomarSaida(*mundo, saida, ponto, d, nullptr);
                const QString depois = Detalhe::NomeDoEstado(*mundo, d.Falhas);
                d.Desfecho = l.Estado + QStringLiteral(" -> ") + saida.Acao +
                             (concluiu ? QStringLiteral(" (concluiu) -> ") : QStringLiteral(" (morta) -> ")) +
                             encerrar(*mundo, depois, d);
                d.Falhas << mundo->Invariantes();
            }
            RegistrarDesfecho(estrada, d);
            desfechos.push_back(d);
        }
    }
    return desfechos;
}

} // namespace Kestro::Teste
