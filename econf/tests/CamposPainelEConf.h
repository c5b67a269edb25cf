#pragma once
// What a listed row of the panel holds, field by field, for comparing two
// listings, and a thread listing waited to its end.
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>

#include "econf/PainelEConf.h"

namespace Kestro::PDV::Fiscal::Teste {

inline QString CamposPainelEConf(const TResumoPainelEConf& r) {
    return QStringList{r.ID,
                       r.IDDocumento,
                       r.Chave,
                       r.Estado,
                       r.Protocolo,
                       r.IDTentativa,
                       r.IDConsulta,
                       r.EstadoConsulta,
                       r.IDCancelamento,
                       r.EstadoCancelamento,
                       r.ProtocoloCancelamento,
                       r.IDTentativaCancelamento,
                       r.IDConsultaCancelamento,
                       r.EstadoConsultaCancelamento,
                       r.Diagnostico,
                       QString::number(r.DataEvento, 'f', 9),
                       QString::number(r.Integro),
                       QString::number(r.RespostaEnvioPendente),
                       QString::number(r.RespostaCancelamentoPendente),
                       QString::number(r.Pendente)}
        .join(u'|');
}

// The rows a thread listing first gave (pending) and the same rows once
// re-verified; Terminou false when it did not end within ten seconds.
struct TListagemTerminada {
    QList<TResumoPainelEConf> Pendentes;
    QList<TResumoPainelEConf> Conferidas;
    bool Terminou = false;
};

inline TListagemTerminada AguardarListagem(IListagemPainelEConf& l) {
    TListagemTerminada t;
    for (int i = 0; i < 1000 && !l.Conferida(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t.Terminou = l.Conferida();
    if (!t.Terminou) return t;
    t.Pendentes = l.Pendentes();
    t.Conferidas = t.Pendentes;
    for (const auto& [i, r] : l.Conferidas(0))
        if (i >= 0 && i < t.Conferidas.size()) t.Conferidas[i] = r;
    return t;
}

} // namespace Kestro::PDV::Fiscal::Teste
