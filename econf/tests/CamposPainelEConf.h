#pragma once
// What a listed row of the panel holds, field by field, for comparing two
// listings.
#include <QString>
#include <QStringList>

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

} // namespace Kestro::PDV::Fiscal::Teste
